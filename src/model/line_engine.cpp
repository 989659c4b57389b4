// The heavy work on a list: by the core's passes and writers on the window's thread, or
// on pieces of the list side by side.
#include "convert/convert_list.h"
#include "export/export.h"
#include "files/failure.h"
#include "formats/ordering.h"
#include "model/jobs.h"
#include "model/memory.h"
#include "model/pieces.h"
#include "model/interfaces.h"

namespace koordel::model {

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

Engine& lineEngine() {
  static LineEngine engine;
  return engine;
}

Engine& pieceEngine() {
  static PieceEngine engine;
  return engine;
}

}  // namespace koordel::model
