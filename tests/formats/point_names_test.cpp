// Point names through ordering: cut to the name field between letters where the list is
// UTF-8, byte by byte where it is not; what ordering notes about a first line that is a
// point and about names cut; which cut names now equal another point's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/code_page.h"
#include "files/failure.h"
#include "formats/ordering.h"
#include "formats/ordering_notes.h"

namespace koordel {
namespace {

struct Ordered {
  std::string list;
  OrderingNotes notes;
};

Ordered order(std::string_view raw) {
  Ordered o;
  TextReader in = TextReader::fromString(raw);
  ListOrdering ordering(in, OrderingScratch::inMemory());
  TextWriter out = TextWriter::toString(o.list);
  ordering.write(out);
  out.close();
  o.notes = ordering.notes();
  return o;
}

// The name fields of an ordered list, line by line.
std::vector<std::string> fieldsOf(const std::string& list) {
  std::vector<std::string> fields;
  for (std::size_t at = list.find("\r\n") + 2; at < list.size(); at = list.find("\r\n", at) + 2)
    fields.push_back(list.substr(at, 8));
  return fields;
}

// Names of 1 to 8 Cyrillic letters, with and without a digit before them, in a UTF-8
// catalogue: the field keeps the whole letters that fit and blanks make up the rest;
// never half a letter.
TEST(PointNames, Utf8NamesAreCutBetweenLetters) {
  const std::string letters = "ПунктАБВ";  // 8 letters, 2 bytes each
  std::string raw = "Каталог\n";
  std::vector<std::string> expected;
  for (std::size_t n = 1; n <= 8; ++n) {
    const std::string name = letters.substr(0, 2 * n);
    raw += name + " 1 2 3\n1" + name + " 1 2 3\n";
    const std::string kept = letters.substr(0, 2 * std::min<std::size_t>(n, 4));
    const std::string keptAfterDigit = "1" + letters.substr(0, 2 * std::min<std::size_t>(n, 3));
    expected.push_back(std::string(8 - kept.size(), ' ') + kept);
    expected.push_back(std::string(8 - keptAfterDigit.size(), ' ') + keptAfterDigit);
  }
  const Ordered o = order(raw);
  EXPECT_EQ(fieldsOf(o.list), expected);
  EXPECT_TRUE(isUtf8(o.list)) << "no letter is parted";
  EXPECT_TRUE(o.notes.utf8);
  // Cut: 5 to 8 letters alone, 4 to 8 after the digit.
  EXPECT_EQ(o.notes.cuts.count(), 9);
}

TEST(PointNames, EachListIsCutByWhatItIsAsAWhole) {
  struct {
    const char* what;
    std::string raw;
    std::vector<std::string> fields;
    bool utf8;
  } const cases[] = {
      {"1Пункт and 1Пунк keep the same whole letters", "x\n1Пункт 1 2 3\n1Пунк 4 5 6\n", {" 1Пун", " 1Пун"}, true},
      {"a letter of three bytes goes whole", "x\nabc€€€ 1 2 3\n", {"  abc€"}, true},
      {"a cut between two letters cuts nothing more", "x\nПунктир 1 2 3\n", {"Пунк"}, true},
      {"names that differ in the 5th letter and fit stay apart", "x\nabcdЖ 1 2 3\nabcdЯ 4 5 6\n",
       {"  abcdЖ", "  abcdЯ"}, true},
      {"ASCII is cut at 8 bytes either way", "x\nTalla12345 1 2 3\n", {"Talla123"}, true},
      // Windows-1251 is one byte a letter: names that differ in the 5th letter fit,
      // and stay apart; longer ones keep their first 8 bytes, as they always did.
      {"Windows-1251 names differing in the 5th letter",
       "x\r\n\xd2\xee\xf7\xea\xe0 1 2 3\r\n\xd2\xee\xf7\xea\xe8 4 5 6\r\n",
       {"   \xd2\xee\xf7\xea\xe0", "   \xd2\xee\xf7\xea\xe8"}, false},
      {"Windows-1251 cut by bytes", "x\r\n\xcf\xf3\xed\xea\xf2\xcf\xf3\xed\xea\xf2" "1 1 2 3\r\n",
       {"\xcf\xf3\xed\xea\xf2\xcf\xf3\xed"}, false},
      // One byte that is no UTF-8, in the count line even, makes the list Windows-1251:
      // "1Пункт" keeps its first 8 bytes then, as a Windows-1251 name would.
      {"a stray byte anywhere cuts by bytes", "\xff\n1Пункт 1 2 3\n", {"1\xd0\x9f\xd1\x83\xd0\xbd\xd0"}, false},
      {"a stray byte after a Ctrl-Z is not in the list", "x\n1Пункт 1 2 3\n\x1a\xff", {" 1Пун"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ordered o = order(c.raw);
    EXPECT_EQ(fieldsOf(o.list), c.fields);
    EXPECT_EQ(o.notes.utf8, c.utf8);
  }
}

TEST(PointNames, AFirstLineThatReadsAsAPointIsNoted) {
  struct {
    const char* line;
    bool point;
  } const cases[] = {
      {"4", false},
      {"     4", false},
      {"", false},
      {"Catalogue of points", false},
      {"  5  ", false},
      {"2 3", false},
      {"A 1 2 3", true},
      {"1 2 3", true},
      {"Pt 5 100 200 300", true},
      {"\"my pt\" 1 2 3", true},
      {"\tA\t-1.5e3\t+.5\t7.", true},
      {"A 1 2 3,5", false},                  // a comma is no decimal separator
      {"A 1 2 \"3 4\"", false},              // quoted with a blank in it: no number
      {"Catalogue of 2024 05 17", true},     // reads as a point, whatever it was meant as
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(readsAsPoint(c.line), c.point);
    EXPECT_EQ(order(std::string(c.line) + "\nB 4 5 6\n").notes.firstLineIsPoint, c.point);
  }
}

// The report's look for equal names, on ordered lists as ordering writes them.
TEST(PointNames, CutNamesNowEqualToAnotherAreFound) {
  struct {
    const char* what;
    std::string raw;
    std::int64_t cut, nowEqual;
    std::vector<std::string> names;
    bool more;
  } const cases[] = {
      {"none cut", "x\nA 1 2 3\nA 4 5 6\n", 0, 0, {}, false},  // equal, but not by a cut
      {"cut, none equal", "x\nTalla12345 1 2 3\nTalla12 4 5 6\n", 1, 0, {}, false},
      {"two cut alike", "x\nTalla12345 1 2 3\nTalla12399 4 5 6\nB 1 1 1\n", 2, 2, {"Talla123"}, false},
      {"cut like one that was not", "x\nTalla123 1 2 3\nB 1 1 1\nTalla12345 4 5 6\n", 1, 1, {"Talla123"}, false},
      {"in the order of their first point", "x\nZeta12345 1 2 3\nAlpha12345 1 2 3\nAlpha123 1 1 1\nZeta1234 0 0 0\n",
       2, 2, {"Zeta1234", "Alpha123"}, false},
      {"a few listed, then more", [] {
         std::string raw = "x\n";
         for (int i = 0; i < 7; ++i)
           raw += "Name" + std::to_string(i) + "abcd 1 2 3\nName" + std::to_string(i) + "abc 4 5 6\n";
         return raw;
       }(),
       7, 7, {"Name0abc", "Name1abc", "Name2abc", "Name3abc", "Name4abc"}, true},
      {"UTF-8 between letters", "x\n1Пункт 1 2 3\n1Пунк 4 5 6\n1Пун 7 8 9\n", 2, 2, {"1Пун"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ordered o = order(c.raw);
    int reads = 0;
    const OrderingReport r = reportOf(o.notes, [&](ByteSink& names) {
      ++reads;
      // Bytes in pieces of any size, lines cut anywhere.
      for (std::size_t at = 0; at < o.list.size(); at += 5)
        names.write(o.list.data() + at, std::min<std::size_t>(5, o.list.size() - at));
    });
    EXPECT_EQ(reads, c.cut > 0 ? 1 : 0) << "the list is read again only where a name was cut";
    EXPECT_EQ(r.cut, c.cut);
    EXPECT_EQ(r.nowEqual, c.nowEqual);
    EXPECT_EQ(r.equalNames, c.names);
    EXPECT_EQ(r.moreEqual, c.more);
  }
}

TEST(PointNames, EqualNamesReadTheNameFieldByPosition) {
  NameCuts cuts;
  cuts.add("Talla123");
  cuts.add("   ab cd");
  const struct {
    const char* what;
    std::string list;
    std::int64_t equal;
  } cases[] = {
      {"CR LF", "     2\r\nTalla123 1 2 3\r\nTalla123 4 5 6\r\n", 1},
      {"LF and a lone CR", "     2\nTalla123 1 2 3\rTalla123 4 5 6", 1},
      {"a field with a blank inside", "     2\r\n   ab cd 1 2 3\r\n   ab cd 1 2 3\r\n", 1},
      {"the count line is no point", "Talla123\r\nTalla123 1 2 3\r\n", 0},
      {"a line too short for the field", "     2\r\nTalla123 1 2 3\r\nTalla12\r\n", 0},
      {"nothing after a Ctrl-Z", "     2\r\nTalla123 1 2 3\r\n\x1aTalla123 4 5 6\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EqualNames equal(cuts);
    equal.write(c.list.data(), c.list.size());
    equal.close();
    EXPECT_EQ(equal.count(), c.equal);
  }
}

// Many cut names, many alike, in pieces of any size: the same as counting them one by
// one in a map.
TEST(PointNames, EqualNamesAgreeWithCountingByHand) {
  std::uint64_t seed = 7;
  const auto next = [&seed] { return (seed = seed * 6364136223846793005ull + 1442695040888963407ull) >> 33; };
  for (const int lines : {40, 5000}) {
    SCOPED_TRACE(lines);
    NameCuts cuts;
    std::map<std::string, int> cutTimes, points;
    std::vector<std::string> order;  // fields by their first point
    std::string list = "     " + std::to_string(lines) + "\r\n";
    for (int i = 0; i < lines; ++i) {
      // Few fields in all, so that many are alike.
      std::string field = "Name" + std::to_string(next() % 1000);
      field.insert(0, 8 - field.size(), ' ');
      if (next() % 3 == 0) {
        cuts.add(field);
        ++cutTimes[field];
      }
      if (points[field]++ == 0) order.push_back(field);
      list += field + "      1.000       2.000   3.000\r\n";
    }
    EqualNames equal(cuts);
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t n = std::min<std::size_t>(1 + next() % 200, list.size() - at);
      equal.write(list.data() + at, n);
      at += n;
    }
    equal.close();
    std::int64_t expected = 0;
    std::vector<std::string> names;
    for (const std::string& f : order) {
      if (!cutTimes.count(f) || points[f] < 2) continue;
      expected += cutTimes[f];
      names.push_back(f.substr(f.find_first_not_of(' ')));
    }
    bool more = false;
    EXPECT_EQ(equal.count(), expected);
    const std::vector<std::string> got = equal.names(names.size() + 1, more);
    EXPECT_EQ(got, names);
    EXPECT_FALSE(more);
  }
}

}  // namespace
}  // namespace koordel
