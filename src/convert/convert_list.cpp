#include "convert/convert_list.h"

#include "formats/layout.h"
#include "formats/list_reader.h"

namespace koordel {

std::string convertedCountLine(std::int32_t count) { return std::to_string(count) + "\r\n"; }

void convertList(TextReader& ordered, TextWriter& out, const Transform& t) {
  ListReader list(ordered);
  out.text(convertedCountLine(list.count()));
  // Every point line up to the end is converted, whatever the count says.
  for (Point p; list.next(p);) {
    const PlanePoint q = apply(t, p.x, p.y);
    out.text(p.name, kNameWidth)
        .fixed(q.x, kConvertedXWidth)
        .fixed(q.y, kConvertedYWidth)
        .fixed(p.z, kConvertedZWidth)
        .endLine();
  }
}

}  // namespace koordel
