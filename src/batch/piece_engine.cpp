#include "batch/piece_engine.h"

#include "batch/pieces.h"
#include "convert/convert_list.h"
#include "export/export.h"
#include "pointlist/failure.h"

#include <optional>

namespace koordel::batch {

namespace {

// How much larger than its list each text is at most, about: room is made for that
// much at once (room that is never written to costs no memory).
constexpr std::size_t kOrderedGrowth = 2;
constexpr std::size_t kDrawingGrowth = 8;

// What `work` writes, when the pieces did all of it; about `expected` bytes.
template <class Work>
std::optional<std::string> inPieces(std::size_t expected, Work&& work) {
  std::string text;
  CollectingSink sink([&text](std::string bytes) { text = std::move(bytes); }, expected);
  if (!work(sink)) return std::nullopt;
  sink.close();
  return text;
}

TextReader readerOf(const road::Text& text) { return TextReader(std::make_unique<road::TextSource>(text)); }

}  // namespace

PieceEngine::~PieceEngine() {
  // The work ahead uses the scratch folder: it ends before the folder goes.
  for (const road::Text& t : ahead_) {
    try {
      static_cast<void>(*t);
    } catch (...) {
      // Its failure is the road's, told already or not to be told.
    }
  }
}

PieceEngine::PieceEngine(StagedFiles& files, Progress& progress) : files_(files), progress_(progress) {
  try {
    scratch_ = std::make_unique<Scratch>();
  } catch (const Failure&) {
    // The pieces keep their parts in scratch files; without a folder for them every
    // list is worked on whole.
  }
}

road::Text PieceEngine::ahead(std::function<std::string()> work) {
  const ListKind kind = kind_;
  road::Text text = road::Text::later([work = std::move(work), kind] {
    try {
      return road::Text(work());
    } catch (const InvalidInput& e) {
      throw ListFault(e, kind);
    }
  });
  ahead_.push_back(text);
  return text;
}

void PieceEngine::settle() {
  for (const road::Text& t : ahead_) static_cast<void>(*t);
}

PieceEngine::Ordered PieceEngine::order(road::Files& files, const std::string& list) {
  // Ordering gives the count that the road shows next, so it is done here and now.
  std::int32_t count = 0;
  std::optional<std::string> ordered;
  if (scratch_)
    ordered = inPieces(files_.bytesOf(list)->size() * kOrderedGrowth, [&](ByteSink& out) {
      const Pieces p = orderInPieces(Input::held(list, files_.bytesOf(list)), nullptr, false, *scratch_, out, progress_);
      count = p.count;
      return p.done;
    });
  if (!ordered) return road::lineEngine().order(files, list);
  files_.keep(list, road::Text(std::move(*ordered)), false);
  return {count, nullptr};
}

void PieceEngine::convert(road::Files&, const std::string& ordered, const std::string& converted,
                          const Transform& t) {
  const road::Text list = files_.bytesOf(ordered);
  Scratch* scratch = scratch_.get();
  Progress& progress = progress_;
  // Both ways give the converted list as the window's pane then takes it.
  files_.keep(converted, ahead([list, &t, scratch, &progress, name = ordered] {
                if (scratch) {
                  std::optional<std::string> done = inPieces(list->size() * kOrderedGrowth, [&](ByteSink& out) {
                    return convertInPieces(Input::held(name, list), t, *scratch, out, progress).done;
                  });
                  if (done) return std::move(*done);
                }
                std::string text;
                TextReader in = readerOf(list);
                TextWriter out(throughPaneInto(std::make_unique<CollectingSink>([&text](std::string b) { text = std::move(b); })));
                convertList(in, out, t);
                out.close();
                return text;
              }),
              true);
}

void PieceEngine::exportList(road::Files&, Format format, const std::string& list, const std::string& result) {
  const road::Text source = files_.bytesOf(list);
  Scratch* scratch = scratch_.get();
  Progress& progress = progress_;
  // Both ways give the export as the window's pane then takes it.
  files_.keep(result, ahead([source, format, scratch, &progress, name = list] {
                if (scratch) {
                  const std::size_t growth = format == Format::Dxf ? kDrawingGrowth : kOrderedGrowth;
                  std::optional<std::string> done = inPieces(source->size() * growth, [&](ByteSink& out) {
                    return exportInPieces(Input::held(name, source), format, false, *scratch, out, progress).done;
                  });
                  if (done) return std::move(*done);
                }
                std::string text;
                TextWriter out(throughPaneInto(std::make_unique<CollectingSink>([&text](std::string b) { text = std::move(b); })));
                writeExport(format, [&source] { return readerOf(source); }, out);
                out.close();
                return text;
              }),
              true);
}

}  // namespace koordel::batch
