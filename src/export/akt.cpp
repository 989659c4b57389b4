#include "export/akt.h"

#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/numbers.h"

namespace koordel {

void appendAktLine(std::string& out, std::string_view x, std::string_view y) {
  out += kAktIndent;
  appendText(out, x, kAktXWidth);
  out += ' ';
  appendText(out, y, kAktYWidth);
  out += "\r\n";
}

void writeAkt(TextReader& list, TextWriter& out) {
  // The count is read only to get past its line.
  ListReader points(list);
  out.text(kAktHead);
  // Name and Z are still read: a point line whose Z does not parse stops the export.
  for (Point p; points.next(p);)
    out.put([&p](std::string& o) { appendAktLine(o, Fixed3(p.x).text(), Fixed3(p.y).text()); });
}

}  // namespace koordel
