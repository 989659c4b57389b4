#pragma once
// The one pass over a block of a list: each line split into its words, or read by its
// columns, once, and written by the formats' own line functions with the texts of the
// numbers as they were read. Only for lines that read alike this way and line by line;
// each function says false, its output no use, for a block with any other line, which
// then goes the step-by-step way of the whole list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/transform.h"
#include "export/export.h"
#include "formats/ordering_notes.h"

namespace koordel::engine {

// The lines of a raw list (the count line first when `first`, which is left out) as
// ordering writes them, or with `t` as the conversion of that writes them; `count` the
// point lines. Only for lines that read alike each way: every line empty or of three
// words at least, none quoted, the last three numbers that read and, written with 3
// decimals, fit their columns; no lone CR, no Ctrl-Z. The names are cut as in a list
// that is UTF-8 as a whole where `wholeLetters`, which the caller knows of the whole
// list; `cuts`, when given, gets the cut names.
bool orderPlainLines(std::string_view lines, bool first, const Transform* t, std::string& out, std::int32_t& count,
                     bool wholeLetters, NameCuts* cuts = nullptr);
// The lines of an ordered list (the count line first when `first`, which is left out)
// as the conversion writes them; false when a line is not in the fixed columns with
// numbers that read, or the list holds a lone CR or a Ctrl-Z.
bool convertPlainLines(std::string_view lines, bool first, const Transform& t, std::string& out);
// The same for the CSV and AKT exports of an ordered or converted list; false for a
// drawing.
bool exportPlainLines(ExportFormat format, std::string_view lines, bool first, std::string& out);
// The insert records and the text records of a drawing of those lines; either may be
// left out (nullptr). `utf8` when the whole list is UTF-8 (see appendDxfLabel).
bool drawingPlainLines(std::string_view lines, bool first, std::string* inserts, std::string* texts, bool utf8);

// The point lines of a block of a raw list, the count line (in the first block) left
// out: lines that are not empty once bytes below 33 are stripped. A lone CR ends a line
// as LF and CR LF do. None when the block holds a Ctrl-Z.
std::optional<std::int32_t> pointLines(std::string_view block, bool first);

}  // namespace koordel::engine
