// The coordinate catalogue of hand-made plots whose answers are known: the rows, the
// lengths and bearings, the perimeter and the area as the document prints them, with
// the closing point, the options and the names of either code page.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "export/documents.h"
#include "files/failure.h"
#include "support/test_lists.h"

namespace {

using koordel::DocumentOptions;
using koordel::fixtures::crlf;

struct P {
  std::string name;  // the name field's bytes
  // Metres, with x counted to the north and y to the east: the side from (0, 0) to (30, 0) has the
  // bearing 0°, the one from (0, 0) to (0, 10) has 90°. Swapping the two would turn the expected
  // bearings.
  double x, y;
};

// A converted list of the points, as a conversion writes it.
std::string listOf(const std::vector<P>& points) {
  std::string list = std::to_string(points.size()) + "\r\n";
  for (const P& p : points) {
    char line[96];
    // Fields of 8, 14, 14 and 10 bytes and CR LF make 48 bytes, well within the buffer. The width
    // of the name is a minimum counted in bytes, not letters: "Жук" in UTF-8 is six bytes and gets
    // two blanks before it, and a name over eight bytes would not be cut but would push the
    // numbers to the right. Three decimals make 12.345 exactly those digits in the text, whatever
    // double stands behind it.
    std::snprintf(line, sizeof line, "%8s%14.3f%14.3f%10.3f\r\n", p.name.c_str(), p.x, p.y, 0.0);
    list += line;
  }
  return list;
}

// Takes list text through the program's own reading and computing, without a file. Failures of
// either step pass through to the caller, which the tests of bad lists rely on.
koordel::survey::Catalogue catalogueOf(const std::string& list, const DocumentOptions& o) {
  // The points are read from a function that makes a new reader over the same text at each call,
  // so that the text can be gone through from its start more than once. The lambda holds the list
  // by reference, which is enough because it is used only within this call. The koordel:: names
  // the program's function, not this helper of the same name.
  return koordel::catalogueOf(koordel::readPlotPoints([&list] { return koordel::TextReader::fromString(list); }), o);
}

// Runs the whole road from list text to document bytes in memory. The same options go to the
// computing and to the writing, since rounding and closing must agree in both.
std::string documentOf(koordel::Document d, const std::string& list, const DocumentOptions& o) {
  std::string text;
  koordel::TextWriter out = koordel::TextWriter::toString(text);
  koordel::writeDocument(d, catalogueOf(list, o), o, out);
  // The writer must be closed before the text is returned: it is destroyed only after the return
  // value has been made, so whatever it wrote on destruction would come too late to be compared.
  out.close();
  return text;
}

// The first lines of every catalogue here: no file, no system.
const std::string kHead = crlf({"Перечень координат характерных точек", "Система координат: не указана", ""});

// One plot with its expected table. Empty options stand for the defaults, which the tables below
// show as a closed contour, two decimals and a decimal comma.
struct ShapeCase {
  // Becomes part of the test's name through the function at the end of the instantiation, so it
  // must be unique and hold only letters, digits and underscores, as GoogleTest demands.
  const char* name;
  std::vector<P> points;
  DocumentOptions options;
  std::string table;  // everything below the head
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of ShapeCase. Without
// it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class Shapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, GiveTheirCatalogue) {
  const ShapeCase& c = GetParam();
  // The whole document is compared, not single rows, so a change of a blank, a line end or a
  // column width fails the case. The head is the same for these cases because none of their
  // options sets a list name or a system.
  EXPECT_EQ(documentOf(koordel::Document::Catalogue, listOf(c.points), c.options), kHead + c.table);
}

DocumentOptions openLine() {
  DocumentOptions o;
  // An open line has no side from the last point to the first and no closing row. Its total is
  // called a length, not a perimeter, and it has no area: the 30-40-50 points then give 30 + 50 =
  // 80 m instead of 120.
  o.closed = false;
  return o;
}

DocumentOptions millimetresWithAPoint() {
  DocumentOptions o;
  // Three decimals are the list's own precision, so coordinates are printed without rounding:
  // -0.005 stays -0.005, where two decimals make it -0,01.
  o.decimals = 3;
  o.decimalMark = '.';
  return o;
}

// Fits only tables whose widest coordinate has five characters, such as "30,00" or "-0,01",
// because a column is as wide as its longest cell or heading. Shorter or longer coordinates need
// headings of their own, as in the cases that spell them out.
const std::string kColumns = "Номер точки      X      Y  От точки до точки  Длина, м  Дирекционный угол";
// As many dashes as the column has letters, with two blanks between columns: 11 under the heading
// of the point's number, 5 under each coordinate.
const std::string kRule = "-----------  -----  -----  -----------------  --------  -----------------";

// The perimeter is the rounded sum of the lengths, not the sum of the rounded ones. In
// halves_away_from_zero the sides 12.345, 10.005 and about 15.8902 m add up to 38.2402, printed
// 38,24, while the printed sides 12,35, 10,01 and 15,89 would give 38,25. The area likewise comes
// from the list's millimetres: 12.345 × 10.005 / 2 is about 61.76, printed 62.
INSTANTIATE_TEST_SUITE_P(
    Table, Shapes,
    testing::Values(
        // 30-40-50: the bearing of the long side is 180° - 53°07′48″.
        ShapeCase{"triangle_30_40_50",
                  {{"1", 0, 0}, {"2", 30, 0}, {"3", 0, 40}},
                  {},
                  crlf({kColumns, kRule,
                        "1             0,00   0,00  1 – 2                 30,00           0°00′00″",
                        "2            30,00   0,00  2 – 3                 50,00         126°52′12″",
                        "3             0,00  40,00  3 – 1                 40,00         270°00′00″",
                        "1             0,00   0,00", "", "Периметр: 120,00 м", "Площадь: 600 м²"})},
        // 20 × 10 less a corner of 10 × 5.
        ShapeCase{"l_shape",
                  {{"1", 0, 0}, {"2", 20, 0}, {"3", 20, 5}, {"4", 10, 5}, {"5", 10, 10}, {"6", 0, 10}},
                  {},
                  crlf({kColumns, kRule,
                        "1             0,00   0,00  1 – 2                 20,00           0°00′00″",
                        "2            20,00   0,00  2 – 3                  5,00          90°00′00″",
                        "3            20,00   5,00  3 – 4                 10,00         180°00′00″",
                        "4            10,00   5,00  4 – 5                  5,00          90°00′00″",
                        "5            10,00  10,00  5 – 6                 10,00         180°00′00″",
                        "6             0,00  10,00  6 – 1                 10,00         270°00′00″",
                        "1             0,00   0,00", "", "Периметр: 60,00 м", "Площадь: 150 м²"})},
        ShapeCase{"bow_tie",
                  {{"1", 0, 0}, {"2", 10, 10}, {"3", 10, 0}, {"4", 0, 10}},
                  {},
                  crlf({kColumns, kRule,
                        "1             0,00   0,00  1 – 2                 14,14          45°00′00″",
                        "2            10,00  10,00  2 – 3                 10,00         270°00′00″",
                        "3            10,00   0,00  3 – 4                 14,14         135°00′00″",
                        "4             0,00  10,00  4 – 1                 10,00         270°00′00″",
                        "1             0,00   0,00", "", "Периметр: 48,28 м",
                        "Площадь: не вычисляется, контур пересекает сам себя"})},
        // There and back: two sides, no area.
        ShapeCase{"two_points",
                  {{"1", 0, 0}, {"2", 30, 40}},
                  {},
                  crlf({kColumns, kRule,
                        "1             0,00   0,00  1 – 2                 50,00          53°07′48″",
                        "2            30,00  40,00  2 – 1                 50,00         233°07′48″",
                        "1             0,00   0,00", "", "Периметр: 100,00 м",
                        "Площадь: не вычисляется, в контуре меньше трёх точек"})},
        ShapeCase{"one_point",
                  {{"1", 5, 5}},
                  {},
                  crlf({"Номер точки     X     Y  От точки до точки  Длина, м  Дирекционный угол",
                        "-----------  ----  ----  -----------------  --------  -----------------",
                        "1            5,00  5,00", "", "Периметр: 0,00 м",
                        "Площадь: не вычисляется, в контуре меньше трёх точек"})},
        // The repeat is a side of zero length without a bearing; the area is the square's.
        ShapeCase{"repeated_point",
                  {{"1", 0, 0}, {"2", 0, 10}, {"2", 0, 10}, {"3", 10, 10}, {"4", 10, 0}},
                  {},
                  crlf({kColumns, kRule,
                        "1             0,00   0,00  1 – 2                 10,00          90°00′00″",
                        "2             0,00  10,00  2 – 2                  0,00                  —",
                        "2             0,00  10,00  2 – 3                 10,00           0°00′00″",
                        "3            10,00  10,00  3 – 4                 10,00         270°00′00″",
                        "4            10,00   0,00  4 – 1                 10,00         180°00′00″",
                        "1             0,00   0,00", "", "Периметр: 40,00 м", "Площадь: 100 м²"})},
        // A list that closes its contour itself: its last point is no side of zero length.
        ShapeCase{"closed_by_the_list",
                  {{"1", 0, 0}, {"2", 30, 0}, {"3", 0, 40}, {"1", 0, 0}},
                  {},
                  crlf({kColumns, kRule,
                        "1             0,00   0,00  1 – 2                 30,00           0°00′00″",
                        "2            30,00   0,00  2 – 3                 50,00         126°52′12″",
                        "3             0,00  40,00  3 – 1                 40,00         270°00′00″",
                        "1             0,00   0,00", "", "Периметр: 120,00 м", "Площадь: 600 м²"})},
        ShapeCase{"open_line",
                  {{"1", 0, 0}, {"2", 30, 0}, {"3", 0, 40}},
                  openLine(),
                  crlf({kColumns, kRule,
                        "1             0,00   0,00  1 – 2                 30,00           0°00′00″",
                        "2            30,00   0,00  2 – 3                 50,00         126°52′12″",
                        "3             0,00  40,00", "", "Длина линии: 80,00 м",
                        "Площадь: не вычисляется, контур не замкнут"})},
        // 12.345 as the list prints it is a half: 12,35 with two decimals, whatever the
        // double; with three, the list's own digits.
        ShapeCase{"halves_away_from_zero",
                  {{"a", 12.345, -0.005}, {"b", 0, -0.005}, {"c", 0, 10}},
                  {},
                  crlf({"Номер точки      X      Y  От точки до точки  Длина, м  Дирекционный угол",
                        "-----------  -----  -----  -----------------  --------  -----------------",
                        "a            12,35  -0,01  a – b                 12,35         180°00′00″",
                        "b             0,00  -0,01  b – c                 10,01          90°00′00″",
                        "c             0,00  10,00  c – a                 15,89         320°58′37″",
                        "a            12,35  -0,01", "", "Периметр: 38,24 м", "Площадь: 62 м²"})},
        ShapeCase{"three_decimals_and_a_point",
                  {{"a", 12.345, -0.005}, {"b", 0, -0.005}, {"c", 0, 10}},
                  millimetresWithAPoint(),
                  crlf({"Номер точки       X       Y  От точки до точки  Длина, м  Дирекционный угол",
                        "-----------  ------  ------  -----------------  --------  -----------------",
                        "a            12.345  -0.005  a – b                12.345         180°00′00″",
                        "b             0.000  -0.005  b – c                10.005          90°00′00″",
                        "c             0.000  10.000  c – a                15.890         320°58′37″",
                        "a            12.345  -0.005", "", "Периметр: 38.240 м", "Площадь: 62 м²"})}),
    [](const testing::TestParamInfo<ShapeCase>& i) { return i.param.name; });

// A 100 m square in MSK 74-2, with the head a named list gets: bearings along the axes,
// 10 000 m² and 400 m.
TEST(Catalogue, SquareOf100Metres) {
  DocumentOptions o;
  o.system = "МСК-74, зона 2";
  o.listName = "square_MCK742.txt";
  // The first side leaves x as it is and adds 100 to y, so it runs east and the contour goes
  // clockwise: 90°, 180°, 270°, 0°. The eastings are one digit longer than the northings, which
  // makes the Y column one letter wider than the X column.
  const std::string list =
      listOf({{"1", 593000, 2325000}, {"2", 593000, 2325100}, {"3", 592900, 2325100}, {"4", 592900, 2325000}});
  EXPECT_EQ(documentOf(koordel::Document::Catalogue, list, o),
            crlf({"Перечень координат характерных точек", "Файл: square_MCK742.txt",
                  "Система координат: МСК-74, зона 2", "",
                  "Номер точки          X           Y  От точки до точки  Длина, м  Дирекционный угол",
                  "-----------  ---------  ----------  -----------------  --------  -----------------",
                  "1            593000,00  2325000,00  1 – 2                100,00          90°00′00″",
                  "2            593000,00  2325100,00  2 – 3                100,00         180°00′00″",
                  "3            592900,00  2325100,00  3 – 4                100,00         270°00′00″",
                  "4            592900,00  2325000,00  4 – 1                100,00           0°00′00″",
                  "1            593000,00  2325000,00", "", "Периметр: 400,00 м", "Площадь: 10000 м²"}));
  // The numbers behind the text: the area is in whole square metres, the perimeter in units of the
  // last printed decimal, so 400.00 m with two decimals is 40000.
  const koordel::survey::Catalogue c = catalogueOf(list, o);
  EXPECT_EQ(c.area, 10000);
  EXPECT_EQ(c.perimeter, 40000);
}

// Names of a Windows-1251 list are its letters; columns are counted in letters, so that
// Cyrillic names line up like Latin ones.
TEST(Catalogue, NamesOfEitherCodePageLineUp) {
  // The literal is split after \xB9 because a hex escape takes every hex digit that follows, and
  // the 1 would become part of it.
  const std::string cp1251 = listOf({{"\xD2\xEE\xF7\xEA\xE0", 0, 0}, {"\xB9" "1", 0, 10}, {"x", 10, 0}});
  const std::string utf8 = listOf({{"Жук", 0, 0}, {"№1", 0, 10}, {"x", 10, 0}});
  // Only the rows differ between the two code pages. The points are the same, so the totals are
  // too: 10 + 14.14 + 10 = 34.14 m and 10 × 10 / 2 = 50 m².
  const auto table = [](std::initializer_list<std::string_view> rows) {
    std::vector<std::string_view> lines = {kColumns, kRule};
    lines.insert(lines.end(), rows);
    std::string text;
    // Lines are joined by hand here because crlf() takes an initializer list, which cannot be made
    // from a vector.
    for (const std::string_view l : lines) text += std::string(l) + "\r\n";
    return kHead + text + crlf({"", "Периметр: 34,14 м", "Площадь: 50 м²"});
  };
  EXPECT_EQ(documentOf(koordel::Document::Catalogue, cp1251, {}),
            table({"Точка         0,00   0,00  Точка – №1            10,00          90°00′00″",
                   "№1            0,00  10,00  №1 – x                14,14         315°00′00″",
                   "x            10,00   0,00  x – Точка             10,00         180°00′00″",
                   "Точка         0,00   0,00"}));
  EXPECT_EQ(documentOf(koordel::Document::Catalogue, utf8, {}),
            table({"Жук           0,00   0,00  Жук – №1              10,00          90°00′00″",
                   "№1            0,00  10,00  №1 – x                14,14         315°00′00″",
                   "x            10,00   0,00  x – Жук               10,00         180°00′00″",
                   "Жук           0,00   0,00"}));
  // One byte that is not UTF-8 makes the whole list Windows-1251: "Жук" is then the
  // six letters its bytes are there.
  const std::string mixed = listOf({{"Жук", 0, 0}, {"\xB9" "1", 0, 10}, {"x", 10, 0}});
  // The catalogue is looked at directly, without a document, since only the decoded names matter.
  // The second name still comes out right, as its byte B9 is the numero sign in Windows-1251.
  const koordel::survey::Catalogue c = catalogueOf(mixed, {});
  EXPECT_EQ(c.points[0].name, "Р–СѓРє");
  EXPECT_EQ(c.points[1].name, "№1");
}

// A name field keeps blanks inside, and a control byte, which no document can show,
// is shown as U+FFFD.
TEST(Catalogue, NamesAreTheirFieldTrimmed) {
  // These lines are written by hand with coordinate fields ten wide, where listOf() makes them
  // fourteen; both must read. The tab stands between the name and the number and must end up in
  // neither.
  const koordel::survey::Catalogue c =
      catalogueOf("2\r\n  a b   \t    1.000     2.000     0.000\r\nx\x01y          3.000     4.000     0.000\r\n", {});
  // Stops the test here if the count is wrong, since the lines below index both points.
  ASSERT_EQ(c.points.size(), 2u);
  EXPECT_EQ(c.points[0].name, "a b");
  // The control byte is replaced, not dropped: three bytes of UTF-8 stand where one byte stood.
  EXPECT_EQ(c.points[1].name, "x\xEF\xBF\xBDy");
  // Metres of the list become whole millimetres, 3.000 to 3000. The outer parentheses are needed
  // because the preprocessor would take the comma inside the braces for one between macro
  // arguments.
  EXPECT_EQ(c.points[1].at, (koordel::survey::Mm{3000, 4000}));
}

TEST(Catalogue, ListsThatDoNotMakeOne) {
  // A number that does not read is the reader's failure, on its line.
  try {
    catalogueOf("2\r\n       1     1.000     2.000     0.000\r\n       2     1,000     2.000     0.000\r\n", {});
    // Reached only if nothing was thrown; it ends the test at once. An exception of another type
    // passes the handler and fails the test as well.
    FAIL() << "no failure";
  } catch (const koordel::InvalidInput& e) {
    EXPECT_EQ(e.line(), 3);
  }
  // A coordinate beyond what any plot measures.
  try {
    // This number reads well and fails only for its size, twice the limit of 1000000000 m, so the
    // failure is a PlotError and still carries the line.
    catalogueOf("2\r\n       1     1.000     2.000     0.000\r\n       2  2000000000.0     2.000     0.000\r\n", {});
    FAIL() << "no failure";
  } catch (const koordel::PlotError& e) {
    EXPECT_EQ(e.line(), 3);
    // The message gives the coordinate with three decimals although the list has one. EXPECT_STREQ
    // compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(e.what(), "X 2000000000.000 is beyond 1000000000 m, more than any plot measures");
  }
  // A list without points is a table without rows.
  EXPECT_EQ(documentOf(koordel::Document::Catalogue, "0\r\n", {}),
            kHead + crlf({"Номер точки  X  Y  От точки до точки  Длина, м  Дирекционный угол",
                          "-----------  -  -  -----------------  --------  -----------------", "",
                          "Периметр: 0,00 м", "Площадь: не вычисляется, в контуре меньше трёх точек"}));
}

// The CSV: semicolons and decimal commas, a byte order mark for Excel, and a field
// that holds the separator or a quote in quotes.
TEST(CatalogueCsv, Bytes) {
  DocumentOptions o;
  o.system = "СК г. Челябинска";
  o.listName = "a;b.txt";
  // The first name is plain, the second holds a quote, the third the separator. A side's field
  // joins two names, so it needs quotes if either name does: "1 – q"r" is quoted with its inner
  // quote doubled, though 1 alone is not.
  const std::string list = listOf({{"1", 0, 0}, {"q\"r", 30, 0}, {"s;t", 0, 40}});
  // A comma needs no quotes, as the separator is the semicolon; so the length heading and the
  // decimal commas stand bare. The closing row keeps its three empty side fields, so that it has
  // six fields like the rows above it.
  EXPECT_EQ(documentOf(koordel::Document::CatalogueCsv, list, o),
            "\xEF\xBB\xBF" + crlf({"Перечень координат характерных точек", "Файл;\"a;b.txt\"",
                                   "Система координат;СК г. Челябинска", "",
                                   "Номер точки;X;Y;От точки до точки;Длина, м;Дирекционный угол",
                                   "1;0,00;0,00;\"1 – q\"\"r\";30,00;0°00′00″",
                                   "\"q\"\"r\";30,00;0,00;\"q\"\"r – s;t\";50,00;126°52′12″",
                                   "\"s;t\";0,00;40,00;\"s;t – 1\";40,00;270°00′00″", "1;0,00;0,00;;;", "",
                                   "Периметр, м;120,00", "Площадь, м²;600"}));
  // The same options go on with three changes, and the system stays. The last point now has empty
  // side fields and no closing row follows it.
  o.closed = false;
  // The separator stays a semicolon when the decimal mark is a point.
  o.decimalMark = '.';
  // Without a list name the head has no file line at all, not one with an empty field.
  o.listName.clear();
  EXPECT_EQ(documentOf(koordel::Document::CatalogueCsv, list, o),
            "\xEF\xBB\xBF" + crlf({"Перечень координат характерных точек", "Система координат;СК г. Челябинска", "",
                                   "Номер точки;X;Y;От точки до точки;Длина, м;Дирекционный угол",
                                   "1;0.00;0.00;\"1 – q\"\"r\";30.00;0°00′00″",
                                   "\"q\"\"r\";30.00;0.00;\"q\"\"r – s;t\";50.00;126°52′12″", "\"s;t\";0.00;40.00;;;",
                                   "", "Длина линии, м;80.00", "Площадь, м²;не вычисляется, контур не замкнут"}));
}

}  // namespace
