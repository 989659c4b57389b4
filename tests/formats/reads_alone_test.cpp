// The tests of whether a line reads by itself, held against the readers they speak for:
// where a test says a line reads alone, reading that line followed by another must take
// exactly that line as one point (or fail within it), and leave the next line whole.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/failure.h"
#include "formats/list_reader.h"
#include "formats/ordering.h"
#include "formats/pane_filter.h"

namespace koordel {
namespace {

// What a reader made of a list: one text per point, and the line where it stopped on a
// number that did not read (0 when it read to the end).
struct Reading {
  std::vector<std::string> points;
  long failedAt = 0;
  bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& r, std::ostream* os) {
  for (const std::string& p : r.points) *os << testing::PrintToString(p) << " ";
  if (r.failedAt) *os << "failed at line " << r.failedAt;
}

// The reading of `first` and then of `second`, each a list of one point line: what a
// list of the two lines gives when the first takes nothing from the second.
Reading oneAfterTheOther(const Reading& first, const Reading& second) {
  if (first.failedAt) return first;
  Reading both = first;
  both.points.insert(both.points.end(), second.points.begin(), second.points.end());
  if (second.failedAt) both.failedAt = second.failedAt + 1;
  return both;
}

struct AloneCase {
  const char* guards;
  std::string line;
  bool alone;
  // Reading goes on into the next line: the reason the test has to say false.
  bool runsOn = false;
};

void PrintTo(const AloneCase& c, std::ostream* os) { *os << c.guards; }

// ---- Ordering ------------------------------------------------------------------------

// The ordered point lines of a raw list, after its count line.
Reading ordered(const std::string& raw) {
  Reading r;
  TextReader in = TextReader::fromString(raw);
  ListOrdering ordering(in, OrderingScratch::inMemory());
  std::string list;
  TextWriter out = TextWriter::toString(list);
  try {
    ordering.write(out);
  } catch (const InvalidInput& e) {
    // The reversed list has the count line first, then one line per counted raw line.
    r.failedAt = e.line();
  }
  out.close();
  std::size_t at = list.find("\r\n") + 2;
  for (std::size_t end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2)
    r.points.push_back(list.substr(at, end - at));
  return r;
}

// Its reversal begins with numbers, so that a point that reads on finds them there.
const std::string kNextRaw = "N 7 8 9";

class OrderingAlone : public testing::TestWithParam<AloneCase> {};

TEST_P(OrderingAlone, SaysWhetherTheLineReadsBeforeTheNext) {
  const AloneCase& c = GetParam();
  const bool says = orderingReadsAlone(c.line);
  EXPECT_EQ(says, c.alone);
  const Reading both = ordered("count\r\n" + c.line + "\r\n" + kNextRaw + "\r\n");
  const Reading apart = oneAfterTheOther(ordered("count\r\n" + c.line + "\r\n"), ordered("count\r\n" + kNextRaw + "\r\n"));
  if (says) {
    EXPECT_EQ(both, apart) << "said to read alone";
  }
  if (c.runsOn) {
    EXPECT_NE(both, apart) << "reads on into the next line";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OrderingAlone,
    testing::Values(
        AloneCase{"a test-list point line", "    pp1111 116392.604   -3861.314 218.761", true},
        AloneCase{"no name", "1 2 3", true},
        AloneCase{"a name of two words", "Pt 5 100 200 300", true},
        AloneCase{"tabs between the fields", "\tA\t1\t2\t3", true},
        AloneCase{"three words that are no numbers fail within the line", "a b c", true},
        AloneCase{"a word longer than a token reads as two tokens", std::string(300, '1') + " 2 3", true},
        AloneCase{"two numbers take the third from the next line", "1 2", false, true},
        // Dropped, it takes nothing; but the line before it may read on past it.
        AloneCase{"a blank line is no point", " \t ", false},
        AloneCase{"an empty quoted word vanishes in the reversal", "\"\" 1 2", false, true},
        AloneCase{"a quoted name", "\"my pt\" 1 2 3", false},
        AloneCase{"a lone CR ends a line inside it", "A 1 2\r3", false},
        AloneCase{"a Ctrl-Z ends the list inside it", "A 1 2 3\x1a", false},
        AloneCase{"an empty line is no point either", "", false}));

// ---- The list reader -----------------------------------------------------------------

// The points of an ordered or converted list as the list reader reads them.
Reading listed(const std::string& list) {
  Reading r;
  TextReader in = TextReader::fromString(list);
  try {
    ListReader points(in);
    for (Point p; points.next(p);)
      r.points.push_back(p.name + "|" + std::to_string(p.x) + "|" + std::to_string(p.y) + "|" + std::to_string(p.z));
  } catch (const InvalidInput& e) {
    r.failedAt = e.line();
  }
  return r;
}

// It begins with numbers, so that a point that reads on finds them there.
const std::string kNextListed = "       7       8.000       9.000   1.000";

class ListReaderAlone : public testing::TestWithParam<AloneCase> {};

TEST_P(ListReaderAlone, SaysWhetherTheLineReadsBeforeTheNext) {
  const AloneCase& c = GetParam();
  const bool says = listReaderReadsAlone(c.line);
  EXPECT_EQ(says, c.alone);
  const auto readsApart = [](const std::string& line) {
    const Reading both = listed("1\r\n" + line + "\r\n" + kNextListed + "\r\n");
    return both == oneAfterTheOther(listed("1\r\n" + line + "\r\n"), listed("1\r\n" + kNextListed + "\r\n"));
  };
  if (says) {
    EXPECT_TRUE(readsApart(c.line)) << "said to read alone";
    // The exports read the pane copy of a list.
    EXPECT_TRUE(readsApart(throughPane(c.line))) << "said to read alone, its pane copy";
  }
  if (c.runsOn) {
    EXPECT_FALSE(readsApart(c.line)) << "reads on into the next line";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListReaderAlone,
    testing::Values(
        AloneCase{"an ordered point line", "  pp1111 116392.604   -3861.314 218.761", true},
        AloneCase{"a converted point line", "vrt_1234    594445.470   2325696.300   217.119", true},
        AloneCase{"a full name field runs into X", "abcdefgh1 2 3", true},
        AloneCase{"words after Z are skipped", "Talla123117568.159   -3734.401   0.000 anything after Z", true},
        AloneCase{"blanks and signs in the name field", "x y\tz;;9   10.000  20.000  -999.999", true},
        AloneCase{"a comma fails within the line", "       a 116392,604 2 3", true},
        AloneCase{"bytes that are not UTF-8 in the name field", "\xC2\xE0" "123456 1 2 3", true},
        AloneCase{"too short for the name field", "ab", false, true},
        AloneCase{"a name field without numbers", "  pp1111", false, true},
        AloneCase{"two numbers take the third from the next line", "       a 1 2", false, true},
        AloneCase{"the name field swallows the first numbers", "1 2 3 4 5", false, true},
        AloneCase{"a lone CR ends a line inside it", "       a 1 2\r3", false},
        AloneCase{"a Ctrl-Z ends the list inside it", "       a 1 2 3\x1a", false},
        AloneCase{"an empty line", "", false, true}));

}  // namespace
}  // namespace koordel
