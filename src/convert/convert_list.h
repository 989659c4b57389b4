#pragma once
// An ordered list converted point by point into a converted list: the count alone on the
// first line, then the name field as read, X' and Y' in 14 columns and Z in 10.
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/transform.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {

void convertList(TextReader& ordered, TextWriter& out, const Transform& t);

// The lines of a converted list, each written here and nowhere else. The count line of
// `count` points, CR LF included: the count as the ordered list gives it, whatever the
// number of point lines.
std::string convertedCountLine(std::int32_t count);
// A point's line, CR LF included: the name field as read, then X' and Y' (the
// converted values) and Z as their texts with 3 decimals (Fixed3, or a token of 3
// decimals as it reads).
void appendConvertedLine(std::string& out, std::string_view nameField, std::string_view x, std::string_view y,
                         std::string_view z);

}  // namespace koordel
