#pragma once
// The lines of an ordered list, each written here and nowhere else: the count line, the
// name field, and a point line of the name field and X, Y and Z in fixed columns. The
// ordering of a whole list and the one pass over a block of it write them alike.
#include <cstdint>
#include <string>
#include <string_view>

namespace koordel {

// The count line of an ordered list of `count` points, CR LF included.
std::string orderedCountLine(std::int32_t count);

// The name field of an ordered point line: `name` (without blanks at its ends; only its
// first kNameField + 1 bytes are looked at) cut to kNameField bytes and right-aligned in
// them with blanks. With `wholeLetters`, for a list that is UTF-8 as a whole, the cut
// keeps the whole letters that fit and blanks make up the field. True when bytes were
// cut off.
bool appendNameField(std::string& out, std::string_view name, bool wholeLetters);

// The ordered point line, CR LF included, of a point whose numbers are given as their
// texts with 3 decimals (Fixed3, or a token of 3 decimals as it reads); true when the
// name was cut.
bool appendOrderedLine(std::string& out, std::string_view name, std::string_view x, std::string_view y,
                       std::string_view z, bool wholeLetters);

}  // namespace koordel
