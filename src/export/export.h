#pragma once
// The three files made of an ordered or converted list, by one entry point.
#include <functional>

#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {

enum class ExportFormat { Csv, Dxf, Akt };

// Writes the export of the list to `out` (not closed). `openList` gives a reader from the
// start of the list each time it is called: a drawing reads its list twice, inserts
// first, then texts; the others read it once.
void writeExport(ExportFormat format, const std::function<TextReader()>& openList, TextWriter& out);
// A CSV or AKT export read once from `in`, which stays open; not a drawing.
void writeExport(ExportFormat format, TextReader& in, TextWriter& out);

}  // namespace koordel
