#include "batch/piece_engine.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "batch/byte_streams.h"
#include "batch/pieces.h"
#include "batch/streams.h"
#include "convert/convert_list.h"
#include "model/jobs.h"
#include "model/pieces.h"

namespace koordel::batch {

namespace {

const MadeText* madeText(const model::Text& t) { return dynamic_cast<const MadeText*>(t.stream()); }
const FileText* fileText(const model::Text& t) { return dynamic_cast<const FileText*>(t.stream()); }

// The file that the bytes of `t` are read from in pieces, which read every line end
// alike, so that a file read through the pane filter does as well as the pane's bytes;
// empty when there is none.
std::string pieceFile(const model::Text& t) {
  if (const FileText* f = fileText(t)) return f->path();
  return fileOf(t);
}

// Writes `whole` to `out`, the first `written` bytes left out: they are there already.
void writeRest(ByteSink& out, std::uint64_t written, const std::string& whole) {
  const std::size_t from = std::min<std::size_t>(whole.size(), written);
  out.write(whole.data() + from, whole.size() - from);
}

// The converted list of `list`, whole, in memory.
model::Text convertedWhole(const model::Text& list, const Transform& t) {
  if (std::optional<std::string> done = model::convertInPieces(*list, t, model::jobs()))
    return model::Text(std::move(*done));
  std::string text;
  TextReader in(std::make_unique<model::TextSource>(list));
  TextWriter out = TextWriter::toString(text);
  convertList(in, out, t);
  out.close();
  return model::Text(std::move(text));
}

model::Text exportWhole(model::Engine::Format format, const model::Text& list) {
  if (std::optional<std::string> done = model::exportInPieces(format, *list, model::jobs()))
    return model::Text(std::move(*done));
  return model::lineEngine().exportOf(format, list);
}

}  // namespace

PieceEngine::~PieceEngine() {
  // The work ahead ends before the road that it works for.
  for (const model::Text& t : ahead_) {
    try {
      if (const MadeText* m = madeText(t)) static_cast<void>(m->failure());
      else static_cast<void>(*t);
    } catch (...) {
      // Its failure is the road's, told already or not to be told.
    }
  }
}

unsigned PieceEngine::sideBySide() { return std::max(1u, model::jobs() / kSideBySide); }

model::Text PieceEngine::ahead(std::function<model::Text()> work) {
  const ListKind kind = kind_;
  model::Text text = model::Text::later([work = std::move(work), kind] {
    try {
      return work();
    } catch (const InvalidInput& e) {
      throw ListFault(e, kind);
    }
  });
  ahead_.push_back(text);
  return text;
}

model::Text PieceEngine::madeAsWritten(std::function<void(ByteSink&)> make) {
  const ListKind kind = kind_;
  model::Text text = model::Text::streamed(std::make_shared<MadeText>([make = std::move(make), kind](ByteSink& out) {
    try {
      make(out);
    } catch (const InvalidInput& e) {
      throw ListFault(e, kind);
    }
  }));
  ahead_.push_back(text);
  return text;
}

void PieceEngine::settle() {
  for (const model::Text& t : ahead_) {
    if (const MadeText* m = madeText(t)) {
      // A number that did not read is the road's to tell; a file that could not be
      // written or read is told where the files are placed, with the file's name.
      if (const std::exception_ptr failed = m->failure()) {
        try {
          std::rethrow_exception(failed);
        } catch (const ListFault&) {
          throw;
        } catch (...) {
        }
      }
    } else {
      static_cast<void>(*t);
    }
  }
}

PieceEngine::Ordered PieceEngine::order(model::Files& files, const std::string& list) {
  const model::Text raw = files_.bytesOf(list);
  if (const std::string from = pieceFile(raw); !from.empty()) {
    OrderingNotes notes;
    std::int32_t count = 0;
    const std::optional<model::Text> ordered = files_.makeForCatalogue(list, [&](ByteSink& out) {
      Pieces done = orderInPieces(Input::open(from), nullptr, out, progress_);
      count = done.count;
      notes = std::move(done.notes);
      return done.done;
    });
    if (ordered) {
      orderedFrom_.emplace_back(*ordered, from);
      return {count, nullptr, std::move(notes)};
    }
  }
  // Ordering gives the count that the road shows next, so it is done here and now.
  std::optional<model::OrderedInPieces> done = model::orderInPieces(*raw, model::jobs());
  if (!done) return model::lineEngine().order(files, list);
  files_.keep(list, model::Text(std::move(done->list)), false);
  return {done->count, nullptr, std::move(done->notes)};
}

void PieceEngine::convert(model::Files&, const std::string& ordered, const std::string& converted,
                          const Transform& t) {
  const model::Text list = files_.bytesOf(ordered);
  const auto from = std::find_if(orderedFrom_.begin(), orderedFrom_.end(),
                                 [&](const auto& made) { return made.first.sameAs(list); });
  // The writers write nothing but pane text: the right pane takes it as it is.
  if (from != orderedFrom_.end()) {
    // The list is what ordering made of that file: converting it is ordering that file
    // and converting each line, in one pass.
    files_.keep(converted, madeAsWritten([raw = from->second, list, &t, this](ByteSink& out) {
                  const Pieces done = orderInPieces(Input::open(raw), &t, out, progress_, sideBySide());
                  if (!done.done) writeRest(out, done.written, *convertedWhole(list, t));
                }),
                true);
    return;
  }
  files_.keep(converted, ahead([list, &t] { return convertedWhole(list, t); }), true);
}

model::Text PieceEngine::exportOf(Format format, const model::Text& list) {
  if (list.stream())
    return madeAsWritten([format, list, this](ByteSink& out) {
      std::uint64_t written = 0;
      if (const std::string at = pieceFile(list); !at.empty()) {
        const Pieces done = exportInPieces(Input::open(at), format, true, out, progress_, sideBySide());
        if (done.done) return;
        written = done.written;
      }
      writeRest(out, written, *exportWhole(format, list));
    });
  return ahead([format, list] { return exportWhole(format, list); });
}

}  // namespace koordel::batch
