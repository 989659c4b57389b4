#pragma once
// Semicolon CSV for a spreadsheet: the count alone on line 1, then per point the name
// field (8), X (14), Y (14), Z (10), separated by ";". No header row, no quoting.
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {

void writeCsv(TextReader& list, TextWriter& out);

}  // namespace koordel
