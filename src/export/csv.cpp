#include "export/csv.h"

#include "formats/layout.h"
#include "formats/list_reader.h"

namespace koordel {

void writeCsv(TextReader& list, TextWriter& out) {
  ListReader points(list);
  // The count goes out as read, right or wrong; the points below follow the list itself.
  out.whole(points.count()).endLine();
  for (Point p; points.next(p);) {
    // The name field keeps its blanks, so that the name column lines up as in the list.
    out.text(p.name, kNameWidth)
        .text(";")
        .fixed(p.x, kCsvXWidth)
        .text(";")
        .fixed(p.y, kCsvYWidth)
        .text(";")
        .fixed(p.z, kCsvZWidth)
        .endLine();
  }
}

}  // namespace koordel
