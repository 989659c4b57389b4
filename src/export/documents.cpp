/*
 * Turns a point list into plot points, has the catalogue computed from them, and prints it as
 * aligned text or as semicolon CSV. Names are cleaned once, while the list is read, so the writers
 * can print them as they are. Both writers take their rows from cellsOf and differ only in how
 * they lay the cells out. Lengths are held as whole units of the last printed decimal, so one set
 * of options has to serve from catalogueOf through to the writer.
 */
#include "export/documents.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "export/dxf.h"
#include "formats/code_page.h"
#include "formats/list_reader.h"
#include "formats/numbers.h"

namespace koordel {

namespace {

using survey::Catalogue;
using survey::PlotPoint;
using survey::Row;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// A coordinate as the list prints it, or in the shortest form where that would be a
// screenful of digits.
std::string coordinateInMessages(double v) {
  // A NaN fails this comparison too and goes to to_chars. The shortest form of a double, such as
  // 1e+300, takes at most 24 characters, so the buffer holds it and the result needs no check.
  if (std::fabs(v) < 1e15) return fixed3(v);
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Letters, not bytes: the columns of a text line up on the screen and on paper.
std::size_t letters(std::string_view s) {
  // Counts the bytes that do not continue a UTF-8 character, which have the form 10xxxxxx: a
  // Cyrillic word of 3 letters is 6 bytes and counts as 3.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void padded(std::string& line, std::string_view text, std::size_t width, bool right) {
  // Text wider than the column gets no fill; without the comparison the unsigned difference would
  // wrap round to a huge number.
  const std::size_t fill = width > letters(text) ? width - letters(text) : 0;
  if (right) line.append(fill, ' ');
  line += text;
  if (!right) line.append(fill, ' ');
}

std::string sideText(const Catalogue& c, const survey::Side& s) {
  return c.points[s.from].name + doc::kSideDash + c.points[s.to].name;
}

std::string lengthText(std::int64_t units, const DocumentOptions& o) {
  return survey::decimalText(units, o.decimals, o.decimalMark);
}

std::string bearingText(const survey::Side& s) {
  return s.bearing ? survey::dmsText(*s.bearing) : std::string(doc::kNoBearing);
}

// The six cells of a row: a closed contour's last row, its first point again, has its
// side's three empty.
std::array<std::string, 6> cellsOf(const Catalogue& c, const Row& r, const DocumentOptions& o) {
  // Only the first three cells are given here; the others start as empty strings and stay so when
  // the row has no side.
  std::array<std::string, 6> cells{r.point->name, coordinateText(r.point->at.x, o), coordinateText(r.point->at.y, o)};
  if (r.side) {
    cells[3] = sideText(c, *r.side);
    cells[4] = lengthText(r.side->length, o);
    cells[5] = bearingText(*r.side);
  }
  return cells;
}

std::string systemText(const DocumentOptions& o) { return o.system.empty() ? doc::kSystemUnknown : o.system; }

std::string lengthLabel(const Catalogue& c) { return c.closed ? doc::kPerimeter : doc::kLineLength; }

// A field of the CSV: in double quotes where it holds the separator, a quote or a line
// end, inner quotes doubled.
std::string csvField(std::string_view s) {
  // For example, a;"b becomes "a;""b", while a field with none of these characters goes out
  // unchanged.
  if (s.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(s);
  std::string q = "\"";
  for (const char ch : s) {
    if (ch == '"') q += '"';
    q += ch;
  }
  return q + "\"";
}

}  // namespace

// Decodes the bytes to UTF-8 and puts U+FFFD for each control character, tab and line ends
// included, and for U+FFFE and U+FFFF. A name thus stays on one line, and the workbook, which is
// XML, gets none of the characters that XML 1.0 forbids.
std::string documentText(std::string_view bytes, TextCoding coding) {
  const std::string utf8 = readableUtf8(bytes, coding);
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 32 || b == 127) {
      out += kReplacement;
    } else if (utf8.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < utf8.size() &&
               (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF')) {
      out += kReplacement;
      // The loop's own step passes the third byte of the character.
      i += 2;
    } else {
      out += utf8[i];
    }
  }
  return out;
}

// The list is opened twice: once to settle its coding, once to read its points. Each call of
// openList must therefore give a new reader at the start of the same list.
std::vector<PlotPoint> readPlotPoints(const std::function<TextReader()>& openList) {
  TextReader look = openList();
  const TextCoding coding = listIsUtf8(look) ? TextCoding::Utf8 : TextCoding::Windows1251;
  look.close();
  TextReader in = openList();
  ListReader list(in);
  std::vector<PlotPoint> points;
  for (Point p;;) {
    // Taken before next() moves the reader on, so that an error and the stored point carry the
    // line where the point stands.
    const long line = in.line();
    if (!list.next(p)) break;
    const std::optional<std::int64_t> x = survey::millimetresOf(p.x), y = survey::millimetresOf(p.y);
    // When both coordinates are out of range, X is the one reported.
    if (!x || !y)
      throw PlotError(line, std::string(x ? "Y " : "X ") + coordinateInMessages(x ? p.y : p.x) + " is beyond " +
                                std::to_string(static_cast<std::int64_t>(survey::kMaxCoordinate)) +
                                " m, more than any plot measures");
    points.push_back(PlotPoint{documentText(trimmedName(p.name), coding), {*x, *y}, line});
  }
  in.close();
  return points;
}

// The decimals chosen here fix the unit of the lengths and the perimeter: 12345 made with 2
// decimals means 123.45, and would print as 12.345 if written with 3.
survey::Catalogue catalogueOf(std::vector<PlotPoint> points, const DocumentOptions& options) {
  return survey::catalogueOf(std::move(points), options.closed, options.decimals);
}

// Coordinates stay in millimetres in the catalogue and are brought to the printed decimals only
// here and in the workbook, through the same coordinateUnits, so both show the same number.
std::string coordinateText(std::int64_t mm, const DocumentOptions& options) {
  return survey::decimalText(survey::coordinateUnits(mm, options.decimals), options.decimals, options.decimalMark);
}

std::string areaText(const Catalogue& c) {
  switch (c.areaFinding) {
    case survey::AreaFinding::Given:
      return std::to_string(c.area) + " " + doc::kSquareMetres;
    case survey::AreaFinding::Open:
      return std::string(doc::kNoArea) + ", " + doc::kOpen;
    case survey::AreaFinding::TooFewPoints:
      return std::string(doc::kNoArea) + ", " + doc::kTooFewPoints;
    case survey::AreaFinding::SelfCrossing:
      return std::string(doc::kNoArea) + ", " + doc::kSelfCrossing;
  }
  // Reached only by a value outside the four cases above.
  throw std::logic_error("an area finding without its words");
}

// Holds the whole table before printing any of it, because a column is as wide as its widest cell,
// which may be in the last row.
void writeCatalogueText(const Catalogue& c, const DocumentOptions& o, TextWriter& out) {
  out.text(doc::kTitle).endLine();
  if (!o.listName.empty()) out.text(doc::kFile).text(": ").text(o.listName).endLine();
  out.text(doc::kSystem).text(": ").text(systemText(o)).endLine();
  out.endLine();

  std::vector<std::array<std::string, 6>> table;
  // The headings are the table's first row, so they count towards the widths like the other cells.
  table.emplace_back();
  std::copy(std::begin(doc::kColumns), std::end(doc::kColumns), table.back().begin());
  for (const Row& r : survey::rowsOf(c)) table.push_back(cellsOf(c, r, o));
  std::array<std::size_t, 6> widths{};
  for (const auto& cells : table)
    for (std::size_t k = 0; k < cells.size(); ++k) widths[k] = std::max(widths[k], letters(cells[k]));
  // Names and sides read from the left, numbers and angles line up on the right.
  constexpr std::array<bool, 6> kRight = {false, true, true, false, true, true};
  const auto lineOf = [&](const std::array<std::string, 6>& cells) {
    std::string line;
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (k > 0) line += "  ";
      padded(line, cells[k], widths[k], kRight[k]);
    }
    // Drops the blanks that pad the last column. For a line of blanks alone the search gives npos,
    // and npos + 1 is 0, so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  };
  out.text(lineOf(table.front())).endLine();
  std::string rule;
  for (std::size_t k = 0; k < widths.size(); ++k) rule += (k > 0 ? "  " : "") + std::string(widths[k], '-');
  out.text(rule).endLine();
  for (std::size_t i = 1; i < table.size(); ++i) out.text(lineOf(table[i])).endLine();
  out.endLine();
  out.text(lengthLabel(c)).text(": ").text(lengthText(c.perimeter, o)).text(" ").text(doc::kMetres).endLine();
  out.text(doc::kArea).text(": ").text(areaText(c)).endLine();
}

// Needs no widths, so each row goes out as soon as its cells are made. Texts that come from the
// user pass through csvField, since a semicolon in a name would otherwise shift the columns after
// it.
void writeCatalogueCsv(const Catalogue& c, const DocumentOptions& o, TextWriter& out) {
  // The byte order mark tells Excel that the file is UTF-8; without it, Excel reads a
  // CSV in the system's code page and garbles every Russian letter.
  out.text("\xEF\xBB\xBF").text(doc::kTitle).endLine();
  if (!o.listName.empty()) out.text(doc::kFile).text(";").text(csvField(o.listName)).endLine();
  out.text(doc::kSystem).text(";").text(csvField(systemText(o))).endLine();
  out.endLine();
  for (std::size_t k = 0; k < std::size(doc::kColumns); ++k) out.text(k > 0 ? ";" : "").text(doc::kColumns[k]);
  out.endLine();
  for (const Row& r : survey::rowsOf(c)) {
    const std::array<std::string, 6> cells = cellsOf(c, r, o);
    for (std::size_t k = 0; k < cells.size(); ++k) out.text(k > 0 ? ";" : "").text(csvField(cells[k]));
    out.endLine();
  }
  out.endLine();
  // The unit stands in the label's cell, which leaves the value's cell a bare number that a
  // spreadsheet can calculate with.
  out.text(lengthLabel(c)).text(", ").text(doc::kMetres).text(";").text(lengthText(c.perimeter, o)).endLine();
  out.text(doc::kArea).text(", ").text(doc::kSquareMetres).text(";");
  // The area goes out without the unit that areaText would add; any other finding puts its words
  // in the cell instead.
  if (c.areaFinding == survey::AreaFinding::Given)
    out.whole(c.area);
  else
    out.text(csvField(areaText(c)));
  out.endLine();
}

void writeDocument(Document d, const Catalogue& c, const DocumentOptions& options, TextWriter& out) {
  switch (d) {
    case Document::Catalogue:
      return writeCatalogueText(c, options, out);
    case Document::CatalogueCsv:
      return writeCatalogueCsv(c, options, out);
    case Document::Scheme:
      return writeScheme(c, options, out);
    // A workbook cannot go through a TextWriter, so asking for one here ends in the exception
    // below.
    case Document::CatalogueWorkbook:
      break;
  }
  throw std::logic_error("a workbook is no text: it is made by writeCatalogueXlsx");
}

}  // namespace koordel
