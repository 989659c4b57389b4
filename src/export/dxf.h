#pragma once
// An ASCII DXF drawing of release 12 (AC1009): one block "b503" (a circle of radius 0.3),
// one insert of it per point on layer "Points" and one text per point, the name, on layer
// "PointsName". The list's Y is the drawing's x, the list's X its y; heights are dropped.
#include <functional>

#include "pointlist/text_reader.h"
#include "pointlist/text_writer.h"

namespace koordel {

// The list is read twice, inserts first, then texts: `openList` gives a reader from the
// start of the list each time it is called.
void writeDxf(const std::function<TextReader()>& openList, TextWriter& out);

}  // namespace koordel
