// The heavy work done in line, by the core's passes and writers, on the window's thread.
#include "convert/convert_list.h"
#include "export/export.h"
#include "pointlist/failure.h"
#include "pointlist/ordering.h"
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
    return result;
  }

  void convert(Files& files, const std::string& ordered, const std::string& converted, const Transform& t) override {
    TextReader in = files.open(ordered);
    TextWriter out = files.create(converted);
    convertList(in, out, t);
    in.close();
    out.close();
  }

  void exportList(Files& files, Format format, const std::string& list, const std::string& result) override {
    TextWriter out = files.create(result);
    writeExport(format, [&] { return files.open(list); }, out);
    out.close();
  }
};

}  // namespace

Engine& lineEngine() {
  static LineEngine engine;
  return engine;
}

}  // namespace koordel::road
