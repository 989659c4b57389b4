#include "export/csv.h"

#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/numbers.h"

namespace koordel {

std::string csvCountLine(std::int32_t count) { return std::to_string(count) + "\r\n"; }

void appendCsvLine(std::string& out, std::string_view nameField, std::string_view x, std::string_view y,
                   std::string_view z) {
  // The name field keeps its blanks, so that the name column lines up as in the list.
  appendText(out, nameField, kNameWidth);
  out += ';';
  appendText(out, x, kCsvXWidth);
  out += ';';
  appendText(out, y, kCsvYWidth);
  out += ';';
  appendText(out, z, kCsvZWidth);
  out += "\r\n";
}

void writeCsv(TextReader& list, TextWriter& out) {
  ListReader points(list);
  out.text(csvCountLine(points.count()));
  // The points below follow the list itself, whatever the count says.
  for (Point p; points.next(p);)
    out.put([&p](std::string& o) {
      appendCsvLine(o, p.name, Fixed3(p.x).text(), Fixed3(p.y).text(), Fixed3(p.z).text());
    });
}

}  // namespace koordel
