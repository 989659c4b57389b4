#pragma once
// The AKT coordinate file for MapCAD: two empty lines, then per point two blanks,
// X in 14 columns, one blank, Y in 14 columns. Count, names and heights are dropped.
#include <string>
#include <string_view>

#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {

void writeAkt(TextReader& list, TextWriter& out);

// The lines of the file, each written here and nowhere else. MapCAD wants two empty
// lines where a list has its count.
inline constexpr std::string_view kAktHead = "\r\n\r\n";
// A point's line, CR LF included, of its X and Y as their texts with 3 decimals (Fixed3,
// or a token of 3 decimals as it reads).
void appendAktLine(std::string& out, std::string_view x, std::string_view y);

}  // namespace koordel
