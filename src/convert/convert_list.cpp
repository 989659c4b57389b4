#include "convert/convert_list.h"

#include "pointlist/list_reader.h"

namespace koordel {

void convertList(TextReader& ordered, TextWriter& out, const Transform& t) {
  ListReader list(ordered);
  out.whole(list.count()).endLine();
  // Every point line up to the end is converted, whatever the count says.
  for (Point p; list.next(p);) {
    const PlanePoint q = apply(t, p.x, p.y);
    out.text(p.name, 8).fixed(q.x, 14).fixed(q.y, 14).fixed(p.z, 10).endLine();
  }
}

}  // namespace koordel
