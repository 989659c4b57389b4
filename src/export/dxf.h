#pragma once
// An ASCII DXF drawing of release 12 (AC1009): one block "b503" (a circle of radius 0.3),
// one insert of it per point on layer "Points" and one text per point, the name, on layer
// "PointsName". The list's Y is the drawing's x, the list's X its y; heights are dropped.
#include <functional>
#include <string>
#include <string_view>

#include "formats/list_reader.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {

// The list is read three times: a look at its code page first, then the inserts, then
// the texts; `openList` gives a reader from the start of the list each time it is called.
void writeDxf(const std::function<TextReader()>& openList, TextWriter& out);

// The drawing declares the code page ANSI_1251, so its names must be in Windows-1251.
// A list that is UTF-8 as a whole (`utf8`; up to its end or a Ctrl-Z) has its names
// written in Windows-1251, a character that Windows-1251 lacks as "\U+" and its four
// hex digits, as DXF writes one; any other list keeps its names' bytes as they are,
// Windows-1251 mostly.
bool listIsUtf8(TextReader& list);
// The value of a point's text: one blank, then the name field without the bytes 0 to 32
// at its ends, so written. Every writer of a drawing writes its names by this.
void appendDxfLabel(std::string& out, std::string_view nameField, bool utf8);

// The two records of a point, each written here and nowhere else: its insert and its
// text, of the list's X and Y as their texts with 3 decimals (Fixed3, or a token of 3
// decimals as it reads), and of its name field as read. Each ends with the code line of
// whatever follows it.
void appendDxfInsert(std::string& out, std::string_view x, std::string_view y);
void appendDxfText(std::string& out, std::string_view nameField, std::string_view x, std::string_view y,
                   bool utf8);

// The parts of a drawing in their order, for a writer that puts one together from
// pieces of a list: the fixed beginning, the insert records of all points, the text
// records of all points, the end. The records follow the list to its end.
void writeDxfBeginning(TextWriter& out);
void writeDxfInserts(ListReader& list, TextWriter& out);
void writeDxfTexts(ListReader& list, TextWriter& out, bool utf8);
void writeDxfEnd(TextWriter& out);

}  // namespace koordel
