// The heavy work on a list: by the core's passes and writers on the window's thread, or
// on pieces of the list side by side.
#include "convert/convert_list.h"
#include "export/export.h"
#include "pointlist/failure.h"
#include "pointlist/layout.h"
#include "pointlist/ordering.h"
#include "road/jobs.h"
#include "road/memory.h"
#include "road/pieces.h"
#include "road/seams.h"

namespace koordel::road {

namespace {

class LineEngine : public Engine {
 public:
  Ordered order(Files& files, const std::string& list) override {
    Ordered result;
    TextReader raw = files.open(list);
    // The reversed list waits in memory: the whole list is in the window's panes anyway.
    ListOrdering ordering(raw, OrderingScratch::inMemory());
    raw.close();
    result.count = ordering.count();
    TextWriter out = files.create(list);
    try {
      ordering.write(out);
    } catch (const Failure&) {
      result.lastPassFailure = std::current_exception();
    }
    out.close();
    result.notes = ordering.notes();
    return result;
  }

  void convert(Files& files, const std::string& ordered, const std::string& converted, const Transform& t) override {
    TextReader in = files.open(ordered);
    TextWriter out = files.create(converted);
    convertList(in, out, t);
    in.close();
    out.close();
  }

  Text exportOf(Format format, const Text& list) override {
    std::string text;
    TextWriter out = TextWriter::toString(text);
    writeExport(format, [&list] { return TextReader(std::make_unique<TextSource>(list)); }, out);
    out.close();
    return Text(std::move(text));
  }
};

// The line engine's work, on pieces of the list where it can be cut.
class PieceEngine : public Engine {
 public:
  Ordered order(Files& files, const std::string& list) override {
    std::optional<OrderedInPieces> done = orderInPieces(files.bytesOf(list).view(), jobs());
    returnFreedMemory();
    if (!done) return lineEngine().order(files, list);
    TextWriter out = files.create(list);
    out.text(done->list);
    out.close();
    return {done->count, nullptr, std::move(done->notes)};
  }

  void convert(Files& files, const std::string& ordered, const std::string& converted, const Transform& t) override {
    std::optional<std::string> done = convertInPieces(files.bytesOf(ordered).view(), t, jobs());
    returnFreedMemory();
    if (!done) return lineEngine().convert(files, ordered, converted, t);
    TextWriter out = files.create(converted);
    out.text(*done);
    out.close();
  }

  Text exportOf(Format format, const Text& list) override {
    std::optional<std::string> done = exportInPieces(format, list.view(), jobs());
    returnFreedMemory();
    if (!done) return lineEngine().exportOf(format, list);
    return Text(std::move(*done));
  }
};

}  // namespace

namespace {

// The ordering of `raw` in memory: in pieces side by side where the list can be cut,
// which writes the same bytes, and as a whole where it cannot; none when a line does
// not read.
std::optional<std::string> orderingOf(std::string_view raw) {
  std::optional<OrderedInPieces> ordered = orderInPieces(raw, jobs());
  returnFreedMemory();
  if (ordered) return std::move(ordered->list);
  try {
    TextReader in = TextReader::fromString(raw);
    ListOrdering ordering(in, OrderingScratch::inMemory());
    std::string list;
    TextWriter out = TextWriter::toString(list);
    ordering.write(out);
    out.close();
    return list;
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace

bool Engine::orderedFrom(const Text& listText, const std::function<Text()>& raw) {
  const std::string_view list = listText.view();
  // An ordering begins with the indented count line: a list without one, as a raw list
  // mostly is, tells without ordering.
  if (list.substr(0, kCountIndent.size()) != kCountIndent) return false;
  const std::optional<std::string> once = orderingOf(raw().view());
  if (!once) return false;
  if (*once == list) return true;
  const std::optional<std::string> twice = orderingOf(*once);
  return twice && *twice == list;
}

Engine& lineEngine() {
  static LineEngine engine;
  return engine;
}

Engine& pieceEngine() {
  static PieceEngine engine;
  return engine;
}

}  // namespace koordel::road
