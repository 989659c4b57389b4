#include "export/akt.h"

#include "formats/layout.h"
#include "formats/list_reader.h"

namespace koordel {

void writeAkt(TextReader& list, TextWriter& out) {
  // The count is read only to get past its line; MapCAD wants two empty lines instead.
  ListReader points(list);
  out.endLine().endLine();
  // Name and Z are still read: a point line whose Z does not parse stops the export.
  for (Point p; points.next(p);)
    out.text(kAktIndent).fixed(p.x, kAktXWidth).text(" ").fixed(p.y, kAktYWidth).endLine();
}

}  // namespace koordel
