// Tables copied from official documents: their numbers with decimal commas, grouped
// digits and printed minus signs, their columns split by tabs, semicolons or blanks,
// and which lines hold a point; and the raw lines made of them, which ordering reads
// back into the same names and numbers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/list_reader.h"
#include "formats/ordering.h"
#include "survey/table.h"

namespace {

using koordel::survey::TablePoint;

TEST(TableNumber, ReadsWhatDocumentsPrint) {
  const struct {
    const char* column;
    std::optional<std::string> number;
  } cases[] = {
      {"593182,38", "593182.38"},
      {"593182.38", "593182.38"},
      {"-3861,31", "-3861.31"},
      {"\xE2\x88\x92" "3861,31", "-3861.31"},  // a minus sign
      {"\xE2\x80\x93" "3861,31", "-3861.31"},  // an en dash for one
      {"\x96" "3861,31", "-3861.31"},          // the same in Windows-1251
      {"+5", "5"},
      {"12", "12"},
      {"0,10", "0.10"},
      {"593 182,38", "593182.38"},
      {"593\xC2\xA0" "182,38", "593182.38"},                       // no-break space
      {"2\xE2\x80\xAF" "325\xE2\x80\xAF" "776,49", "2325776.49"},  // narrow no-break spaces
      {"593\xA0" "182,38", "593182.38"},                           // no-break space in Windows-1251
      {"1 – 2", std::nullopt},
      {"1-2", std::nullopt},
      {"593182,", std::nullopt},
      {",5", std::nullopt},
      {"1,2,3", std::nullopt},
      {"1.234,56", std::nullopt},
      {"12 34", std::nullopt},     // a group of two is no group
      {"1234 567", std::nullopt},  // nor a first of four
      {"84°50′35″", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"н1", std::nullopt},
      {"1e5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(koordel::survey::tableNumber(c.column), c.number) << c.column;
}

TEST(TableColumns, ByTabsSemicolonsOrBlanks) {
  using V = std::vector<std::string>;
  EXPECT_EQ(koordel::survey::tableColumns("1\t593182,38\t 2325776,49 \t1 – 2"), (V{"1", "593182,38", "2325776,49", "1 – 2"}));
  EXPECT_EQ(koordel::survey::tableColumns("1;;2;"), (V{"1", "", "2", ""}));
  EXPECT_EQ(koordel::survey::tableColumns("\"a;b\";\"c\"\"d\"; e f "), (V{"a;b", "c\"d", "e f"}));
  EXPECT_EQ(koordel::survey::tableColumns("  1   593182,38  1 – 2 "), (V{"1", "593182,38", "1", "–", "2"}));
  EXPECT_EQ(koordel::survey::tableColumns(""), V{});
}

struct PointCase {
  const char* name;
  std::string line;
  std::optional<TablePoint> point;  // only name, x, y, z compared
};

TablePoint pt(std::string name, std::string x, std::string y, std::string z = "0") {
  return TablePoint{std::move(name), std::move(x), std::move(y), std::move(z)};
}

TEST(TablePoint, IsFoundOnTheLinesThatHoldOne) {
  const PointCase cases[] = {
      {"law_row_by_tabs", "1\t593182,38\t2325776,49\t1 – 2\t1265,63\t356°22′02″", pt("1", "593182.38", "2325776.49")},
      // "1 – 2" split by blanks begins a side: its 1 is no height.
      {"law_row_by_blanks", "1   593182,38   2325776,49   1 – 2   1265,63   356°22′02″",
       pt("1", "593182.38", "2325776.49")},
      // Nor is a length before an angle.
      {"length_before_angle", "1 593182,38 2325776,49 1265,63 356°22′02″", pt("1", "593182.38", "2325776.49")},
      {"city_with_height", "н1 116392,604 -3861,314 218,761", pt("н1", "116392.604", "-3861.314", "218.761")},
      {"spreadsheet_row", "\"a;b\";593182,38;2325776,49;220,5", pt("a;b", "593182.38", "2325776.49", "220.5")},
      {"height_then_more", "7;593182,38;2325776,49;220,5;0,10", pt("7", "593182.38", "2325776.49", "220.5")},
      // A column of numbers between the name and X: the first pair that is X and Y.
      {"numbered_rows", "1\t15\t593182,38\t2325776,49", pt("1", "593182.38", "2325776.49")},
      {"grouped_digits", "2\t593 182,38\t2 325 776,49", pt("2", "593182.38", "2325776.49")},
      {"byte_order_mark", "\xEF\xBB\xBF" "1;593182,38;2325776,49", pt("1", "593182.38", "2325776.49")},
      {"no_name", ";593182,38;2325776,49", pt("", "593182.38", "2325776.49")},
      {"name_in_windows_1251", "\xED" "1\t593182,38\t2325776,49", pt("\xED" "1", "593182.38", "2325776.49")},
      {"name_of_two_words", "н 3\t594748,92\t2326545,95", pt("н 3", "594748.92", "2326545.95")},
      // The graphic description's columns after Y: the method, then the error.
      {"boundary_description", "н5\t593182,38\t2325776,49\tГеодезический метод\t0,10\t—",
       pt("н5", "593182.38", "2325776.49")},
      {"header", "Номер точки\tX\tY\tОт точки до точки\tДлина, м\tДирекционный угол", std::nullopt},
      {"side_row_by_tabs", "\t1 – 2\t1265,63\t356°22′02″", std::nullopt},
      {"side_row_by_blanks", "    1 – 2    1265,63    356°22′02″", std::nullopt},
      {"title_with_a_number", "Приложение 2 к Закону Челябинской области от 25.05.2006 № 22-ЗО", std::nullopt},
      {"area_line", "Площадь: 10 000 м²", std::nullopt},
      {"numbers_of_no_system", "1 100 200", std::nullopt},
      {"x_of_one_system_y_of_the_other", "1 593182,38 -3861,31", std::nullopt},
      {"only_x", "1 593182,38", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const PointCase& c : cases) {
    const std::optional<TablePoint> got = koordel::survey::tablePoint(c.line);
    ASSERT_EQ(got.has_value(), c.point.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->name, c.point->name) << c.name;
    EXPECT_EQ(got->x, c.point->x) << c.name;
    EXPECT_EQ(got->y, c.point->y) << c.name;
    EXPECT_EQ(got->z, c.point->z) << c.name;
  }
  EXPECT_EQ(koordel::survey::tablePoint("1 593182,38 2325776,49")->system, koordel::survey::TableSystem::Msk);
  EXPECT_EQ(koordel::survey::tablePoint("1 116392,6 -3861,3")->system, koordel::survey::TableSystem::City);
}

// The raw lines ordered as ordering does it: each name comes back as orderedNameOf says,
// which is the name itself unless it has a double quote or a run of blanks inside.
TEST(TableRawLines, OrderingGivesTheNamesBack) {
  const struct {
    std::string name;
    std::string ordered;
  } cases[] = {
      {"1", "1"},
      {"н 3", "н 3"},
      {"a b c", "a b c"},
      {"Pt  5", "Pt 5"},
      {"a\tb", "a b"},
      {"a\"b", "\"a\"\"b\""},
      {"\"q", "q"},
      {"", ""},
  };
  std::string raw = "count\r\n";
  for (const auto& c : cases) {
    EXPECT_EQ(koordel::survey::orderedNameOf(c.name), c.ordered) << c.name;
    raw += koordel::survey::rawLineOf(pt(c.name, "593182.38", "2325776.49", "218.5")) + "\r\n";
  }
  EXPECT_EQ(koordel::survey::rawLineOf(pt("н 3", "1", "2")), "3 н 1 2 0");
  EXPECT_EQ(koordel::survey::rawLineOf(pt("", "1", "2", "3")), "1 2 3");

  koordel::TextReader in = koordel::TextReader::fromString(raw);
  koordel::ListOrdering ordering(in, koordel::OrderingScratch::inMemory());
  std::string ordered;
  koordel::TextWriter out = koordel::TextWriter::toString(ordered);
  ordering.write(out);
  out.close();
  koordel::TextReader list = koordel::TextReader::fromString(ordered);
  koordel::ListReader points(list);
  koordel::Point p;
  for (const auto& c : cases) {
    ASSERT_TRUE(points.next(p)) << c.name;
    EXPECT_EQ(koordel::trimmedName(p.name), c.ordered) << c.name;
    EXPECT_EQ(p.x, 593182.38);
    EXPECT_EQ(p.y, 2325776.49);
    EXPECT_EQ(p.z, 218.5);
  }
  EXPECT_FALSE(points.next(p));
}

}  // namespace
