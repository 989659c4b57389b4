#include "batch/piece_engine.h"

#include "convert/convert_list.h"
#include "road/jobs.h"
#include "road/pieces.h"

namespace koordel::batch {

PieceEngine::~PieceEngine() {
  // The work ahead ends before the road that it works for.
  for (const road::Text& t : ahead_) {
    try {
      static_cast<void>(*t);
    } catch (...) {
      // Its failure is the road's, told already or not to be told.
    }
  }
}

road::Text PieceEngine::ahead(std::function<road::Text()> work) {
  const ListKind kind = kind_;
  road::Text text = road::Text::later([work = std::move(work), kind] {
    try {
      return work();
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
  std::optional<road::OrderedInPieces> done = road::orderInPieces(*files_.bytesOf(list), road::jobs());
  if (!done) return road::lineEngine().order(files, list);
  files_.keep(list, road::Text(std::move(done->list)), false);
  return {done->count, nullptr};
}

void PieceEngine::convert(road::Files&, const std::string& ordered, const std::string& converted,
                          const Transform& t) {
  const road::Text list = files_.bytesOf(ordered);
  // The writers write nothing but pane text: the right pane takes it as it is.
  files_.keep(converted, ahead([list, &t] {
                if (std::optional<std::string> done = road::convertInPieces(*list, t, road::jobs()))
                  return road::Text(std::move(*done));
                std::string text;
                TextReader in(std::make_unique<road::TextSource>(list));
                TextWriter out = TextWriter::toString(text);
                convertList(in, out, t);
                out.close();
                return road::Text(std::move(text));
              }),
              true);
}

road::Text PieceEngine::exportOf(Format format, const road::Text& list) {
  return ahead([format, list] {
    if (std::optional<std::string> done = road::exportInPieces(format, *list, road::jobs()))
      return road::Text(std::move(*done));
    return road::lineEngine().exportOf(format, list);
  });
}

}  // namespace koordel::batch
