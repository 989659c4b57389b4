#pragma once
// Ordering of a raw list in three passes: a line copy, the word reversal of every
// non-empty line (so that the three numbers come first), and the fixed-column layout.
#include <cstdint>
#include <string>
#include <string_view>

#include "pointlist/text_reader.h"
#include "pointlist/text_writer.h"

namespace koordel {

// The words of `line` in reverse order, joined by single blanks. Bytes up to 32
// separate words; a word that begins with a double quote runs to the next single
// double quote and may hold blanks ("" inside stands for one quote). Words holding a
// byte up to 32 or a quote are written quoted, inner quotes doubled.
std::string reverseWords(std::string_view line);

// Pass 1: every line of `in` followed by CR LF, up to the end or a Ctrl-Z.
void copyLines(TextReader& in, TextWriter& out);

// Pass 2: the first line behind five blanks, then the word reversal of every line that
// is not empty once bytes below 33 are stripped from both ends. Returns the number of
// lines reversed, the point count.
std::int32_t reverseLines(TextReader& in, TextWriter& out);

// Pass 3 over the reversed list: skips its first line, writes the count line, then one
// ordered point line per reversed line (Z, Y, X, then the rest of the line as the name).
// A line that does not read stops it with the failure; the lines before it are written.
void writeOrderedLines(TextReader& reversed, TextWriter& out, std::int32_t count);

// The ordered point line for a point, without its line end.
void appendOrderedPoint(std::string& out, std::string_view name, double x, double y, double z);

}  // namespace koordel
