#pragma once
// An ASCII DXF drawing of release 12 (AC1009): one block "b503" (a circle of radius 0.3),
// one insert of it per point on layer "Points" and one text per point, the name, on layer
// "PointsName". The list's Y is the drawing's x, the list's X its y; heights are dropped.
#include <functional>

#include "pointlist/list_reader.h"
#include "pointlist/text_reader.h"
#include "pointlist/text_writer.h"

namespace koordel {

// The list is read twice, inserts first, then texts: `openList` gives a reader from the
// start of the list each time it is called.
void writeDxf(const std::function<TextReader()>& openList, TextWriter& out);

// The parts of a drawing in their order, for a writer that puts one together from
// pieces of a list: the fixed beginning, the insert records of all points, the text
// records of all points, the end. The records follow the list to its end.
void writeDxfBeginning(TextWriter& out);
void writeDxfInserts(ListReader& list, TextWriter& out);
void writeDxfTexts(ListReader& list, TextWriter& out);
void writeDxfEnd(TextWriter& out);

}  // namespace koordel
