/*
 * Checks the CSV export by comparing whole outputs byte for byte, then by the kind of failure that
 * unreadable numbers raise. The count line is copied as a number without its padding and is never
 * reconciled with the points that follow. Each point becomes four fields parted by semicolons,
 * still padded to fixed widths.
 */
#include "export/csv.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "export_util.h"
#include "files/failure.h"

namespace koordel {
namespace {

using testing_util::crlf;

std::string csv(std::string_view list) { return testing_util::written(list, writeCsv); }

TEST(Csv, TestListsGiveTheSpreadsheetFile) {
  EXPECT_EQ(csv(fixtures::orderedTestList()), fixtures::orderedTestListCsv()) << "ordered list (left pane)";
  EXPECT_EQ(csv(fixtures::testListInMsk()), fixtures::testListInMskCsv()) << "converted list (right pane)";
}

TEST(Csv, CountLineAndPointLines) {
  // The name field is the first 8 bytes of a line, blanks included: "a b     12.5" splits into "a
  // b" with five blanks, and 12.5. X and Y are padded to 14 columns and Z to 10, so 1.000 gets
  // nine blanks and 3.000 gets five. A wider value such as -1234567.891, 12 characters in the Z
  // field, is not cut and makes the line longer.
  struct {
    const char* what;
    std::string list;
    std::string csv;
  } const cases[] = {
      {"no point lines: the count alone", crlf({"     0"}), crlf({"0"})},
      {"no count line either reads as count 0", "", crlf({"0"})},
      {"a count too high is copied, the one point written",
       crlf({"     7", "       a      1.000       2.000   3.000"}),
       crlf({"7", "       a;         1.000;         2.000;     3.000"})},
      {"a count too low is copied, both points written",
       crlf({"     1", "       a      1.000       2.000   3.000", "       b      4.000       5.000   6.000"}),
       crlf({"1", "       a;         1.000;         2.000;     3.000",
             "       b;         4.000;         5.000;     6.000"})},
      {"a negative count keeps its sign", crlf({"    -3"}), crlf({"-3"})},
      {"leading blanks of the name field are kept",
       crlf({"1", "     123      1.000       2.000   3.000"}),
       crlf({"1", "     123;         1.000;         2.000;     3.000"})},
      {"blanks inside and after the name stay too",
       crlf({"1", "a b     12.5 0 0"}), crlf({"1", "a b     ;        12.500;         0.000;     0.000"})},
      {"a short line gives a short name field, filled on the left; the numbers come from the next line",
       crlf({"1", "ab", "1 2 3"}), crlf({"1", "      ab;         1.000;         2.000;     3.000"})},
      {"negative and over-wide numbers are written whole",
       crlf({"1", "       a -12345678901234.5 -0.0004 -1234567.891"}),
       crlf({"1", "       a;-12345678901234.500;        -0.000;-1234567.891"})},
      {"LF-only lines still come out with CR LF", "2\n       a 1 2 3\n", crlf({"2", "       a;         1.000;         2.000;     3.000"})},
      {"Ctrl-Z ends the list", "1\r\n       a 1 2 3\r\n\x1a       b 4 5 6\r\n",
       crlf({"1", "       a;         1.000;         2.000;     3.000"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(csv(c.list), c.csv);
  }
}

TEST(Csv, NumberThatDoesNotParseStopsTheExport) {
  // The count must read as a whole number, so even 4.0, which has no fraction to lose, is refused.
  const std::string lists[] = {
      crlf({"1", "       a 116392,604 -3861.314 218.761"}),  // comma as decimal separator
      crlf({"1", "       a 116392.604 -3861.314 218.761z"}),
      crlf({"1", "       a 116392.604 -3861.314 218.761", ""}),  // one empty line too many
      crlf({"4.0"}),                                         // count is a whole number
  };
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    // Caught by hand rather than with EXPECT_THROW, so that the kind carried by the exception can
    // be checked as well. ADD_FAILURE is reached only when the export goes through without
    // throwing.
    try {
      csv(list);
      ADD_FAILURE() << "no failure";
    } catch (const InvalidInput& e) {
      EXPECT_EQ(e.kind(), FailureKind::InvalidInput);
    }
  }
}

}  // namespace
}  // namespace koordel
