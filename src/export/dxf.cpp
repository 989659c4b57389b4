#include "export/dxf.h"

#include <string_view>
#include <utility>

#include "formats/code_page.h"
#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/numbers.h"

namespace koordel {

namespace {

// Every code and value line below is fixed text, numbers included ("0.3", "0.0"), so the
// drawing's frame is the same bytes on every system and locale. The code lines are not
// aligned to one width on purpose: "  0" and "0", "  10" and "10" both occur as written.
using Pair = std::pair<std::string_view, std::string_view>;

// Header, the VIEW and UCS tables, and the APPID table up to its entry count.
constexpr Pair kBeforeAppIds[] = {
    {"0", "SECTION"},
    {"2", "HEADER"},
    {"9", "$ACADVER"},
    {"1", "AC1009"},
    {"9", "$DWGCODEPAGE"},
    {"3", "ANSI_1251"},
    {"0", "ENDSEC"},
    {"0", "SECTION"},
    {"2", "TABLES"},
    {"  0", "TABLE"},
    {"  2", "VIEW"},
    {"  70", "0"},
    {"  0", "ENDTAB"},
    {"  0", "TABLE"},
    {"  2", "UCS"},
    {"  70", "0"},
    {"  0", "ENDTAB"},
    {"  0", "TABLE"},
    {"  2", "APPID"},
    {"  70", "11"},
};

constexpr std::string_view kAppIds[] = {
    "ACAD",
    "ACAD_MLEADERVER",
    "ACAD_EXEMPT_FROM_CAD_STANDARDS",
    "ACAD_PSEXT",
    "AcAecLayerStandard",
    "ACAD_DSTYLE_DIMJOGGED_JOGA",
    "DCO15",
    "ACAUTHENVIRON",
    "AcDbDynamicBlockTrueName",
    "AcDbDynamicBlockGUID",
    "CONTENTBLOCKICON",
};

// The end of the tables, the point symbol "b503" and the start of the entities.
constexpr Pair kAfterAppIds[] = {
    {"0", "ENDTAB"},
    {"0", "ENDSEC"},
    {"0", "SECTION"},
    {"2", "BLOCKS"},
    {"0", "BLOCK"},
    {"8", "Block_layer"},
    {"2", "b503"},
    {"70", "0"},
    {"10", "0.0"},
    {"20", "0.0"},
    {"30", "0.0"},
    {"3", "b503"},
    {"0", "CIRCLE"},
    {"8", "Block_layer"},
    {"10", "0"},
    {"20", "0"},
    {"30", "0.0"},
    {"40", "0.3"},
    {"0", "ENDBLK"},
    {"0", "ENDSEC"},
    {"0", "SECTION"},
    {"2", "ENTITIES"},
};

void line(TextWriter& out, std::string_view text) { out.text(text).endLine(); }

void pair(TextWriter& out, const Pair& p) {
  line(out, p.first);
  line(out, p.second);
}

void beginning(TextWriter& out) {
  for (const Pair& p : kBeforeAppIds) pair(out, p);
  for (std::string_view name : kAppIds) {
    pair(out, {"  0", "APPID"});
    pair(out, {"  2", name});
    pair(out, {"  70", "0"});
  }
  for (const Pair& p : kAfterAppIds) pair(out, p);
  // The code line of the first entity, or of the closing ENDSEC when there is none. Each
  // record below likewise ends with the code line of whatever follows it.
  line(out, "  0");
}

}  // namespace

bool listIsUtf8(TextReader& list) {
  // A line end is never inside a UTF-8 sequence: the lines are UTF-8 one by one just
  // where the list is as a whole.
  std::string line;
  while (!list.atEnd()) {
    list.readLine(line);
    if (!isUtf8(line)) return false;
    list.skipLine();
  }
  return true;
}

void appendDxfLabel(std::string& out, std::string_view nameField, bool utf8) {
  // The label is the bare name; a name field of blanks only still leaves the one blank.
  out += ' ';
  const std::string name = trimmedName(nameField);  // a few bytes: no allocation
  if (utf8)
    appendWindows1251(name, out);
  else
    out += name;
}

namespace {

// A point's place in a record: the drawing's x, the list's Y, then `yCode`, the code
// line of the drawing's y, and the list's X; the widths are not the same.
void appendPlace(std::string& out, std::string_view x, std::string_view y, std::string_view yCode) {
  appendText(out, y, kDxfXWidth);
  out += "\r\n";
  out += yCode;
  appendText(out, x, kDxfYWidth);
  out += "\r\n";
}

}  // namespace

// The fixed lines of a record are written as one text each, the records being the bulk
// of a drawing.
void appendDxfInsert(std::string& out, std::string_view x, std::string_view y) {
  out += "INSERT\r\n"
         "  8\r\n"
         "Points\r\n"
         "  2\r\n"
         "b503\r\n"
         "  10\r\n";
  appendPlace(out, x, y, "  20\r\n");
  out += "  30\r\n"
         "0\r\n"
         "  50\r\n"
         "7.02216063075412E-15\r\n"
         "  0\r\n";
}

void appendDxfText(std::string& out, std::string_view nameField, std::string_view x, std::string_view y,
                   bool utf8) {
  out += "TEXT\r\n"
         "  8\r\n"
         "PointsName\r\n"
         "40\r\n"
         "0.98\r\n"
         "50\r\n"
         "0\r\n"
         "10\r\n";
  appendPlace(out, x, y, "20\r\n");
  out += "  30\r\n"
         "0.0\r\n"
         "1\r\n";
  appendDxfLabel(out, nameField, utf8);
  out += "\r\n"
         "  0\r\n";
}

void writeDxfBeginning(TextWriter& out) { beginning(out); }

void writeDxfInserts(ListReader& list, TextWriter& out) {
  for (Point p; list.next(p);)
    out.put([&p](std::string& o) { appendDxfInsert(o, Fixed3(p.x).text(), Fixed3(p.y).text()); });
}

void writeDxfTexts(ListReader& list, TextWriter& out, bool utf8) {
  // Z is read in this pass too, and a bad one stops the export here.
  for (Point p; list.next(p);)
    out.put([&p, utf8](std::string& o) { appendDxfText(o, p.name, Fixed3(p.x).text(), Fixed3(p.y).text(), utf8); });
}

void writeDxfEnd(TextWriter& out) { out.text("ENDSEC\r\n0\r\nEOF\r\n"); }

void writeDxf(const std::function<TextReader()>& openList, TextWriter& out) {
  // The code page of the names is one for the whole list, so it is known before the
  // first name is written. Each reader is released before the list is opened again, so
  // that a list file is never held open twice at once.
  TextReader look = openList();
  const bool utf8 = listIsUtf8(look);
  look.close();

  // All inserts come before all texts, so the list is streamed twice rather than held.
  TextReader first = openList();
  ListReader inserts(first);
  writeDxfBeginning(out);
  writeDxfInserts(inserts, out);
  first.close();

  TextReader second = openList();
  ListReader texts(second);
  writeDxfTexts(texts, out, utf8);
  second.close();
  writeDxfEnd(out);
}

}  // namespace koordel
