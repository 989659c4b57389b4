/*
 * Follows a raw point list through the two passes that turn it into fixed columns. Building a
 * ListOrdering reads the raw list to its end, puts its lines with their words reversed into a
 * scratch store and counts them; write then reads the store back and writes the count line and the
 * points. Reversal brings the three numbers to the front, however many words the name has. As the
 * count is settled in the first pass, a list whose writing stops early still opens with the full
 * count. The tests go from single lines to lists in memory, then to a caller's own store and to
 * real files.
 */
#include "formats/ordering.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "files/failure.h"
#include "files/files.h"
#include "support/test_lists.h"

namespace koordel {
namespace {

struct ReverseCase {
  const char* guards;
  const char* line;
  const char* reversed;
};

class WordReversal : public testing::TestWithParam<ReverseCase> {};

TEST_P(WordReversal, ReversesWordsAndQuotesWhereNeeded) {
  const ReverseCase& c = GetParam();
  EXPECT_EQ(reverseWords(c.line), c.reversed) << c.guards;
}

// A word is quoted on output only if it holds a blank or a quote, and its inner quotes are doubled
// so that it can be split the same way again. An empty quoted word comes out as nothing, which
// leaves x followed by the separating blank.
INSTANTIATE_TEST_SUITE_P(
    Table, WordReversal,
    testing::Values(
        ReverseCase{"test-list point line", "    pp1111 116392.604   -3861.314 218.761",
                    "218.761 -3861.314 116392.604 pp1111"},
        ReverseCase{"empty line", "", ""},
        ReverseCase{"blanks only", " \t ", ""},
        ReverseCase{"one word", "abc", "abc"},
        ReverseCase{"even count", "a b c d", "d c b a"},
        ReverseCase{"tabs and control bytes separate", "a\tb\x01" "c", "c b a"},
        ReverseCase{"quoted word keeps its blanks", "\"my pt\" 1 2 3", "3 2 1 \"my pt\""},
        ReverseCase{"doubled quote inside a quoted word", "\"a\"\"b\" 1", "1 \"a\"\"b\""},
        ReverseCase{"quote inside a plain word", "ab\"c 1", "1 \"ab\"\"c\""},
        ReverseCase{"unclosed quote runs to the end", "\"a b 1 2", "\"a b 1 2\""},
        ReverseCase{"next word right after a closing quote", "\"a\"b c", "c b a"},
        ReverseCase{"empty quoted word", "\"\" x", "x "}));

// Orders a raw list in memory. A line that does not read stops the writing; what was
// written before stays in `list`.
struct Ordered {
  std::string list;
  std::int32_t count = 0;
  bool stopped = false;
};

Ordered order(std::string_view raw) {
  Ordered result;
  TextReader in = TextReader::fromString(raw);
  ListOrdering ordering(in, OrderingScratch::inMemory());
  result.count = ordering.count();
  TextWriter out = TextWriter::toString(result.list);
  try {
    // Only InvalidInput counts as a stop; another exception leaves this function and fails the
    // test.
    ordering.write(out);
  } catch (const InvalidInput&) {
    result.stopped = true;
  }
  // Reached after a stop too. The writer fills result.list, so it has to be finished before result
  // is handed back.
  out.close();
  return result;
}

std::string copiedLines(std::string_view raw) {
  std::string copy;
  TextReader in = TextReader::fromString(raw);
  TextWriter out = TextWriter::toString(copy);
  copyLines(in, out);
  out.close();
  return copy;
}

struct OrderCase {
  const char* guards;
  const char* raw;
  const char* ordered;
};

class Ordering : public testing::TestWithParam<OrderCase> {};

TEST_P(Ordering, RawLinesBecomeFixedColumns) {
  const OrderCase& c = GetParam();
  const Ordered got = order(c.raw);
  EXPECT_FALSE(got.stopped) << c.guards;
  EXPECT_EQ(got.list, c.ordered) << c.guards;
  // Ordering reads the raw list's lines as they are, with no CR LF copy of it first:
  // such a copy must order to the very same list.
  EXPECT_EQ(order(copiedLines(c.raw)).list, c.ordered) << c.guards << ", from the line copy";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ordering,
    testing::Values(
        OrderCase{"the test list", fixtures::testList().c_str(), fixtures::orderedTestList().c_str()},
        OrderCase{"empty file", "", "     0\r\n"},
        OrderCase{"tabs between fields", "x\n\tA\t1\t2\t3\n", "     1\r\n       A      1.000       2.000   3.000\r\n"},
        OrderCase{"long name cut to 8 bytes", "x\nTalla12345 1 2 3\n",
                  "     1\r\nTalla123      1.000       2.000   3.000\r\n"},
        OrderCase{"no name gives 8 blanks", "x\n1 2 3\n", "     1\r\n              1.000       2.000   3.000\r\n"},
        OrderCase{"multi-word name reversed", "x\nPt 5 100 200 300\n",
                  "     1\r\n    5 Pt    100.000     200.000 300.000\r\n"},
        OrderCase{"quoted name", "x\nab\"c 1 2 3\n", "     1\r\n \"ab\"\"c\"      1.000       2.000   3.000\r\n"},
        OrderCase{"blank lines dropped and not counted", "x\n\n  \t \nA 1 2 3\n\n",
                  "     1\r\n       A      1.000       2.000   3.000\r\n"},
        OrderCase{"Ctrl-Z ends the list", "x\nA 1 2 3\n\x1a" "B 4 5 6\n",
                  "     1\r\n       A      1.000       2.000   3.000\r\n"},
        OrderCase{"LF-only and lone CR line ends", "x\rA 1 2 3\rB 4 5 6",
                  "     2\r\n       A      1.000       2.000   3.000\r\n       B      4.000       5.000   6.000\r\n"},
        OrderCase{"first line is lost as the count line", "A 1 2 3\nB 4 5 6\n",
                  "     1\r\n       B      4.000       5.000   6.000\r\n"},
        // The third number comes from the start of the next reversed line, the rest of it
        // becomes the name, and the count is one too high.
        OrderCase{"two numbers alone merge with the next line", "x\n1 2\nB 4 5 6\n",
                  "     2\r\n   5 4 B      6.000       1.000   2.000\r\n"},
        OrderCase{"rounding on writing", "x\nA 0.0625 -0.0004 9.9996\n",
                  "     1\r\n       A      0.063      -0.000  10.000\r\n"},
        OrderCase{"over-wide numbers are written whole", "x\nA 123456789.5 -1000000 1000\n",
                  "     1\r\n       A123456789.500-1000000.0001000.000\r\n"}));

TEST(Ordering, ALineThatDoesNotReadStopsAfterTheLinesBeforeIt) {
  // A name and only two numbers: the name stands where the third number should.
  const Ordered got = order("3\nA 1 2 3\nB 4 5\nC 7 8 9\n");
  // B 4 5 is stored as 5 4 B, so 5 and 4 are taken as numbers before B fails. The line for C is
  // not reached, though the count includes it.
  EXPECT_TRUE(got.stopped);
  EXPECT_EQ(got.count, 3);
  EXPECT_EQ(got.list, "     3\r\n       A      1.000       2.000   3.000\r\n");
}

TEST(Ordering, AnOrderedListOrdersToItself) {
  const std::string once = order("4\r\n    pp1111 116392.604   -3861.314 218.761\r\nvrt_1234 -1 2 -0\r\n").list;
  // The second pass drops the first one's count line and writes its own. This holds while the
  // columns stay apart: a number that filled its field would join the word before it and read
  // differently.
  EXPECT_EQ(order(once).list, once);
}

TEST(Ordering, TheCountLineIsFiveBlanksAndTheCount) {
  EXPECT_EQ(orderedCountLine(0), "     0\r\n");
  EXPECT_EQ(orderedCountLine(4), "     4\r\n");
  EXPECT_EQ(orderedCountLine(2147483647), "     2147483647\r\n") << "not cut to a width";
  const std::string list = order("x\nA 1 2 3\nB 4 5 6\n").list;
  EXPECT_EQ(list.substr(0, list.find("\r\n") + 2), orderedCountLine(2));
}

TEST(Ordering, TheCountIsKnownBeforeTheListIsWritten) {
  // The window shows the count in its total line also when the writing stops early.
  TextReader in = TextReader::fromString("3\nA 1 2 3\nB 4 5\n\nC 7 8 9\n");
  ListOrdering ordering(in, OrderingScratch::inMemory());
  // A, B and C make three; the blank line between them is left out of the count.
  EXPECT_EQ(ordering.count(), 3);
  std::string list;
  TextWriter out = TextWriter::toString(list);
  EXPECT_THROW(ordering.write(out), InvalidInput);
  out.close();
  EXPECT_EQ(list, "     3\r\n       A      1.000       2.000   3.000\r\n");
}

TEST(Ordering, TheReversedListGoesThroughTheCallersStore) {
  std::string store;
  bool opened = false;
  TextReader in = TextReader::fromString("count line\r\nA 1 2 3\r\n");
  // The first callable supplies the writer for the reversed list, the second the reader for it.
  // Both capture local variables by reference, so these must outlive the calls.
  ListOrdering ordering(in, OrderingScratch([&] { return TextWriter::toString(store); },
                                            [&] {
                                              opened = true;
                                              return TextReader::fromString(store);
                                            }));
  // Compared before write is called, which shows that the constructor alone fills the store.
  EXPECT_EQ(store, "     count line\r\n3 2 1 A\r\n");
  EXPECT_FALSE(opened) << "read back only when the ordered list is written";
  std::string list;
  TextWriter out = TextWriter::toString(list);
  ordering.write(out);
  out.close();
  EXPECT_TRUE(opened);
  EXPECT_EQ(list, "     1\r\n       A      1.000       2.000   3.000\r\n");
}

class OrderingFiles : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the pattern must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/koordel-ordering-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(OrderingFiles, TheOrderedListReplacesTheRawListInItsOwnFile) {
  // Longer than a read buffer, so that a reading not yet done when the output is
  // created would lose most of the list.
  std::string raw = "20000\r\n", ordered = orderedCountLine(20000);
  // About 700 KB of raw text. The expected lines come from appendOrderedLine, so this test is
  // about replacing the file, and the column layout is left to the table above.
  for (int i = 0; i < 20000; ++i) {
    raw += "pt" + std::to_string(i % 1000) + " 116392.604 -3861.314 218.761\r\n";
    appendOrderedLine(ordered, "pt" + std::to_string(i % 1000), "116392.604", "-3861.314", "218.761", false);
  }
  writeWholeFile(path("list.txt"), raw);
  TextReader in = TextReader::openFile(path("list.txt"));
  // The order of these steps matters: the constructor takes in the whole raw list, the reader is
  // closed, and only then does createFile start list.txt anew. From there on the points come from
  // reversed.txt.
  ListOrdering ordering(in, OrderingScratch::inFile(path("reversed.txt")));
  in.close();
  TextWriter out = TextWriter::createFile(path("list.txt"));
  ordering.write(out);
  out.close();
  EXPECT_EQ(readWholeFile(path("list.txt")), ordered);
  EXPECT_TRUE(fileExists(path("reversed.txt"))) << "the scratch file is the caller's to erase";
}

TEST(Ordering, ReversedListKeepsTheFirstLineBehindFiveBlanks) {
  std::string reversed;
  TextReader in = TextReader::fromString("count line\r\nA 1 2 3\r\n");
  TextWriter out = TextWriter::toString(reversed);
  // The first pass on its own. It returns the number of lines after the first, here 1, and leaves
  // the same text that the caller's store holds once a ListOrdering is built.
  EXPECT_EQ(reverseLines(in, out), 1);
  out.close();
  EXPECT_EQ(reversed, "     count line\r\n3 2 1 A\r\n");
}

}  // namespace
}  // namespace koordel
