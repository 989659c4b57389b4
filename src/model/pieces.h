#pragma once
// A list held in memory, worked on in pieces side by side. Ordering, conversion and the
// exports read a list line by line, so pieces cut between lines give, one after the
// other, the same lines as the whole list, provided that no point reads on into the
// next piece: every cut follows a line that is read as one whole point by itself. What
// depends on the whole list (the count line, the frame of a drawing) is made once the
// pieces are done. Each function gives nothing when the list is too small to be worth
// pieces or a piece fails: the list is then worked on whole, which meets any failure at
// its exact place.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/transform.h"
#include "export/export.h"
#include "formats/ordering_notes.h"

namespace koordel::model {

struct OrderedInPieces {
  std::string list;  // the ordered list
  std::int32_t count = 0;
  OrderingNotes notes;
};

// The lines of a raw list (the count line first when `first`, which is left out) as
// ordering writes them, or with `t` as the conversion of that writes them, made in one
// pass over the lines, each split into its words once; `count` the point lines. Only
// for lines that read alike each way: every line empty or of three words at least, none
// quoted, the last three numbers that read and, written with 3 decimals, fit their
// columns; no lone CR, no Ctrl-Z. False, `out` no use, when a line is not such a line.
// The names are cut as in a list that is UTF-8 as a whole where `wholeLetters`, which
// the caller knows of the whole list; `cuts`, when given, gets the cut names.
bool orderPlainLines(std::string_view lines, bool first, const Transform* t, std::string& out, std::int32_t& count,
                     bool wholeLetters, NameCuts* cuts = nullptr);
// The lines of an ordered list (the count line first when `first`, which is left out)
// as the conversion writes them, in one pass; false when a line is not in the fixed
// columns with numbers that read, or the list holds a lone CR or a Ctrl-Z.
bool convertPlainLines(std::string_view lines, bool first, const Transform& t, std::string& out);
// The same for the CSV and AKT exports of an ordered or converted list; false for a
// drawing.
bool exportPlainLines(ExportFormat format, std::string_view lines, bool first, std::string& out);
// The insert records and the text records of a drawing of those lines, in one pass;
// either may be left out (nullptr). `utf8` when the whole list is UTF-8 (see
// appendDxfLabel).
bool drawingPlainLines(std::string_view lines, bool first, std::string* inserts, std::string* texts, bool utf8);

// The ordered list of the raw list `raw`, in up to `threads` pieces.
std::optional<OrderedInPieces> orderInPieces(std::string_view raw, unsigned threads);
// The converted list of the ordered list `ordered`.
std::optional<std::string> convertInPieces(std::string_view ordered, const Transform& t, unsigned threads);
// The export of the ordered or converted list `list`.
std::optional<std::string> exportInPieces(ExportFormat format, std::string_view list, unsigned threads);

}  // namespace koordel::model
