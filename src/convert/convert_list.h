#pragma once
// An ordered list converted point by point into a converted list: the count alone on the
// first line, then the name field as read, X' and Y' in 14 columns and Z in 10.
#include <cstdint>
#include <string>

#include "convert/transform.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {

void convertList(TextReader& ordered, TextWriter& out, const Transform& t);

// The count line of a converted list of `count` points, CR LF included: the count as
// the ordered list gives it, whatever the number of point lines.
std::string convertedCountLine(std::int32_t count);

}  // namespace koordel
