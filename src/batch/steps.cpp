#include "batch/steps.h"

#include "batch/io.h"
#include "convert/convert_list.h"
#include "export/akt.h"
#include "export/csv.h"
#include "export/dxf.h"
#include "pointlist/files.h"
#include "pointlist/ordering.h"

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
  // The window first copies the list line by line with CR LF line ends (pass 1); the
  // word reversal reads the very same lines from the list itself, so that copy is
  // left out.
  std::int32_t count = 0;
  {
    TextWriter words(scratchSink(reversed));
    reading(kind, [&] { count = reverseLines(raw, words); });
    words.close();
  }
  TextReader in = countedReader(reversed, progress);
  reading(kind, [&] { writeOrderedLines(in, out, count); });
  in.close();
}

void convertOrdered(const std::string& ordered, const Transform& t, TextWriter& out, Progress& progress) {
  TextReader in = countedReader(ordered, progress);
  reading(ListKind::Ordered, [&] { convertList(in, out, t); });
  in.close();
}

void exportStream(Format format, TextReader& in, TextWriter& out, ListKind kind) {
  reading(kind, [&] {
    if (format == Format::Csv)
      writeCsv(in, out);
    else
      writeAkt(in, out);
  });
}

void exportList(Format format, const std::string& source, TextWriter& out, ListKind kind, Progress& progress) {
  if (format != Format::Dxf) {
    TextReader in = countedReader(source, progress);
    exportStream(format, in, out, kind);
    in.close();
    return;
  }
  // The drawing reads its list twice, inserts first, then texts.
  reading(kind, [&] { writeDxf([&] { return countedReader(source, progress); }, out); });
}

void copyThroughPane(const std::string& from, std::unique_ptr<ByteSink> to, Progress& progress) {
  auto source = scratchSource(from, progress);
  auto sink = throughPaneInto(std::move(to));
  pour(*source, *sink);
  sink->close();
}

}  // namespace koordel::batch
