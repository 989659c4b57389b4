#include "batch/steps.h"

#include "batch/io.h"
#include "convert/convert_list.h"
#include "pointlist/ordering.h"
#include "pointlist/pane_filter.h"

namespace koordel::batch {

namespace {

// Runs `work`, placing a number that does not read in the list of `kind`.
template <class Work>
void reading(ListKind kind, Work&& work) {
  try {
    work();
  } catch (const InvalidInput& e) {
    throw ListFault(e, kind);
  }
}

}  // namespace

const char* formatName(Format format) {
  switch (format) {
    case Format::Csv:
      return "CSV";
    case Format::Dxf:
      return "DXF";
    case Format::Akt:
      return "AKT";
  }
  return "";
}

TextWriter paneWriter(std::unique_ptr<ByteSink> sink) { return TextWriter(throughPaneInto(std::move(sink))); }

void orderList(TextReader& raw, TextWriter& out, const std::string& reversed, ListKind kind, Progress& progress) {
  reading(kind, [&] {
    ListOrdering ordering(raw, OrderingScratch([&] { return TextWriter(scratchSink(reversed)); },
                                               [&] { return countedReader(reversed, progress); }));
    ordering.write(out);
  });
}

void convertOrdered(const std::string& ordered, const Transform& t, TextWriter& out, Progress& progress) {
  TextReader in = countedReader(ordered, progress);
  reading(ListKind::Ordered, [&] { convertList(in, out, t); });
  in.close();
}

void exportStream(Format format, TextReader& in, TextWriter& out, ListKind kind) {
  reading(kind, [&] { writeExport(format, in, out); });
}

void exportList(Format format, const std::string& source, TextWriter& out, ListKind kind, Progress& progress) {
  reading(kind, [&] { writeExport(format, [&] { return countedReader(source, progress); }, out); });
}


}  // namespace koordel::batch
