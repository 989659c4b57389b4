/*
 * Checks the AKT export by writing short lists to memory and comparing every byte, then by feeding
 * it lists that must fail. The expected texts fix the layout: two empty lines come first, whatever
 * the list holds, followed by one line of X and Y per point. Count, name and height are read but
 * leave no trace in the output.
 */
#include "export/akt.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "export_util.h"
#include "files/failure.h"

namespace koordel {
namespace {

using testing_util::crlf;

std::string akt(std::string_view list) { return testing_util::written(list, writeAkt); }

TEST(Akt, ConvertedTestListGivesTheMapCadFile) {
  // The size guards the fixture itself: two empty lines take 4 bytes, and four points of 16 + 15
  // columns plus CR LF take 4 * 33 = 132.
  ASSERT_EQ(fixtures::testListInMskAkt().size(), 136u);
  EXPECT_EQ(akt(fixtures::testListInMsk()), fixtures::testListInMskAkt());
}

struct Case {
  const char* what;
  std::string list;
  std::string akt;
};

TEST(Akt, LinesPerPoint) {
  // X is two blanks and a 14-column field, Y one blank and another, so 1.000 gets 11 blanks before
  // it and 2.000 gets 10. The value 0.0625 is exact in binary, a true half, and must give 0.063.
  const Case cases[] = {
      {"no point lines: only the two empty lines", crlf({"0"}), crlf({"", ""})},
      {"nothing at all, not even a count", "", crlf({"", ""})},
      {"a count too high writes what is there",
       crlf({"9", "       a        1.000         2.000     3.000"}),
       crlf({"", "", "           1.000          2.000"})},
      {"a count too low does not stop the points",
       crlf({"1", "       a        1.000         2.000     3.000",
             "       b        4.000         5.000     6.000"}),
       crlf({"", "", "           1.000          2.000", "           4.000          5.000"})},
      {"negative coordinates keep their sign",
       crlf({"1", "       a   -344852.938  -2336756.928     0.000"}),
       crlf({"", "", "     -344852.938   -2336756.928"})},
      {"a number wider than 14 columns is written whole and pushes Y right",
       crlf({"1", "       a 1234567890123.4    -12345678901.25  0"}),
       crlf({"", "", "  1234567890123.400 -12345678901.250"})},
      {"name field and height never reach the file",
       crlf({"1", "x y\tz;;9   10.000  20.000  -999.999"}),
       crlf({"", "", "          10.000         20.000"})},
      {"more than 3 decimals are rounded, halves away from zero",
       crlf({"1", "       a 0.0625 -0.0004 0"}), crlf({"", "", "           0.063         -0.000"})},
      {"LF-only lines still come out with CR LF", "1\n       a 1 2 3\n",
       crlf({"", "", "           1.000          2.000"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(akt(c.list), c.akt);
  }
}

TEST(Akt, NumberThatDoesNotParseStopsTheExport) {
  // An empty line after the last point is taken as one more point, whose numbers are then missing.
  const std::string lists[] = {
      crlf({"1", "       a    593182,380   2325776.490   218.761"}),  // comma in X
      crlf({"1", "       a    593182.380   2325776.490   2l8.761"}),  // Z is read though dropped
      crlf({"1", "       a    593182.380   2325776.490   218.761", ""}),  // trailing empty line
      crlf({"four"}),
  };
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    EXPECT_THROW(akt(list), InvalidInput);
  }
}

}  // namespace
}  // namespace koordel
