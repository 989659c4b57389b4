/*
 * Converts a list in one pass, point by point, so that no more than the current point is held
 * here.
 */
#include "convert/convert_list.h"

#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/numbers.h"

namespace koordel {

std::string convertedCountLine(std::int32_t count) { return std::to_string(count) + "\r\n"; }

void appendConvertedLine(std::string& out, std::string_view nameField, std::string_view x, std::string_view y,
                         std::string_view z) {
  // No separator goes between the fields: the columns rest on these widths and this order alone.
  appendText(out, nameField, kNameWidth);
  appendText(out, x, kConvertedXWidth);
  appendText(out, y, kConvertedYWidth);
  appendText(out, z, kConvertedZWidth);
  out += "\r\n";
}

void convertList(TextReader& ordered, TextWriter& out, const Transform& t) {
  ListReader list(ordered);
  out.text(convertedCountLine(list.count()));
  // Every point line up to the end is converted, whatever the count says.
  for (Point p; list.next(p);) {
    // X' and Y' each need both old coordinates; Z is only written anew with 3 decimals.
    const PlanePoint q = apply(t, p.x, p.y);
    out.put([&](std::string& o) {
      appendConvertedLine(o, p.name, Fixed3(q.x).text(), Fixed3(q.y).text(), Fixed3(p.z).text());
    });
  }
}

}  // namespace koordel
