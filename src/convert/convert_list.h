#pragma once
// An ordered list converted point by point into a converted list: the count alone on the
// first line, then the name field as read, X' and Y' in 14 columns and Z in 10.
#include "convert/transform.h"
#include "pointlist/text_reader.h"
#include "pointlist/text_writer.h"

namespace koordel {

void convertList(TextReader& ordered, TextWriter& out, const Transform& t);

}  // namespace koordel
