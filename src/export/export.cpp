/*
 * Picks the writer for a format: a drawing is handed the opener itself, to call once per pass,
 * while the other formats share one reader opened and closed here.
 */
#include "export/export.h"

#include <stdexcept>

#include "export/akt.h"
#include "export/csv.h"
#include "export/dxf.h"

namespace koordel {

void writeExport(ExportFormat format, const std::function<TextReader()>& openList, TextWriter& out) {
  if (format == ExportFormat::Dxf) {
    writeDxf(openList, out);
    return;
  }
  TextReader in = openList();
  writeExport(format, in, out);
  in.close();
}

void writeExport(ExportFormat format, TextReader& in, TextWriter& out) {
  switch (format) {
    case ExportFormat::Csv:
      return writeCsv(in, out);
    case ExportFormat::Akt:
      return writeAkt(in, out);
    // Leaves the switch for the throw below, before `in` is read or `out` written.
    case ExportFormat::Dxf:
      break;
  }
  // A drawing reads its list twice: one reader is not enough.
  throw std::invalid_argument("a drawing needs a list it can read twice");
}

}  // namespace koordel
