#pragma once
// Semicolon CSV for a spreadsheet: the count alone on line 1, then per point the name
// field (8), X (14), Y (14), Z (10), separated by ";". No header row, no quoting.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {

void writeCsv(TextReader& list, TextWriter& out);

// The lines of the file, each written here and nowhere else. The count goes out as
// read, right or wrong.
std::string csvCountLine(std::int32_t count);
// A point's line, CR LF included: its name field as read, and X, Y and Z as their texts
// with 3 decimals (Fixed3, or a token of 3 decimals as it reads).
void appendCsvLine(std::string& out, std::string_view nameField, std::string_view x, std::string_view y,
                   std::string_view z);

}  // namespace koordel
