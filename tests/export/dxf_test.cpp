/*
 * Checks the DXF drawing made from a list: a fixed beginning, one insert per point, one text per
 * point, and a fixed end. Expected drawings are put together from those same fixture pieces, while
 * one test spells out a single point literally, so the pieces are not only checked against
 * themselves. The exporter gets a function that opens the list rather than an open reader, because
 * it reads the list three times. Later tests use this to watch the readings and to check how names
 * are encoded.
 */
#include "export/dxf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export_util.h"
#include "files/failure.h"

namespace koordel {
namespace {

using testing_util::crlf;
using fixtures::dxfBeginning;
using fixtures::dxfEnd;
using fixtures::dxfInsert;
using fixtures::dxfText;

// Joins the lines from index from up to, but not including, to. A bound beyond the end is
// harmless, so the defaults take the whole table.
std::string crlf(const std::vector<std::string>& lines, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  std::string s;
  for (std::size_t i = from; i < lines.size() && i < to; ++i) s.append(lines[i]).append("\r\n");
  return s;
}

std::size_t lineCount(std::string_view bytes) {
  std::size_t n = 0;
  // Each step moves past the pair just found, or the same one would be found forever. Bytes after
  // the last CR LF are not counted.
  for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string_view::npos; at += 2) ++n;
  return n;
}

std::string dxf(const std::string& list) {
  std::string out;
  TextWriter w = TextWriter::toString(out);
  // Every call starts a fresh reader at the top of the list. The lambda holds only a reference,
  // which is enough because list outlives the call to writeDxf.
  writeDxf([&list] { return TextReader::fromString(list); }, w);
  w.close();
  return out;
}

TEST(Dxf, FixedBeginningAsTabled) {
  // Guards the transcription of the beginning, which every expectation here is built on.
  const std::string bytes = crlf(dxfBeginning());
  EXPECT_EQ(dxfBeginning().size(), 151u);
  EXPECT_EQ(bytes.size(), 958u);
}

TEST(Dxf, EmptyListGivesTheFrameOnly) {
  const std::string expected = crlf(dxfBeginning()) + dxfEnd();
  // The beginning has 151 lines and the end three: "ENDSEC", "0" and "EOF". The "ENDSEC" answers
  // the "  0" that closes the beginning.
  ASSERT_EQ(lineCount(expected), 154u);
  EXPECT_EQ(dxf(crlf({"     0"})), expected);
  EXPECT_EQ(dxf(""), expected);
}

TEST(Dxf, OnePointOrderedList) {
  // Only 146 lines of the beginning are taken from the table; its last five, from "0", "SECTION"
  // to "  0", are written out here with the point.
  const std::string expected = crlf(dxfBeginning(), 0, 146) + crlf({
      "0", "SECTION", "2", "ENTITIES", "  0", "INSERT", "  8", "Points", "  2", "b503", "  10",
      "   -3861.314", "  20", " 116392.604", "  30", "0", "  50", "7.02216063075412E-15", "  0",
      "TEXT", "  8", "PointsName", "40", "0.98", "50", "0", "10", "   -3861.314", "20",
      " 116392.604", "  30", "0.0", "1", " pp1111", "  0", "ENDSEC", "0", "EOF",
  });
  // An insert is 14 lines and a text 16, each ending in the "  0" that introduces whatever
  // follows, so one point makes 154 + 30 = 184.
  ASSERT_EQ(lineCount(expected), 184u);
  ASSERT_EQ(expected.size(), 1190u);
  EXPECT_EQ(dxf(crlf({"     1", "  pp1111 116392.604   -3861.314 218.761"})), expected);
}

TEST(Dxf, TestListsPutAllInsertsBeforeAllTexts) {
  // Four points at 30 lines each on top of the 154 of the empty drawing.
  ASSERT_EQ(lineCount(fixtures::orderedTestListDxf()), 274u);
  ASSERT_EQ(fixtures::orderedTestListDxf().size(), 1839u);
  EXPECT_EQ(dxf(fixtures::orderedTestList()), fixtures::orderedTestListDxf()) << "ordered list (left pane)";
  EXPECT_EQ(dxf(fixtures::testListInMsk()), fixtures::testListInMskDxf()) << "converted list (right pane)";
}

TEST(Dxf, OnePointPerList) {
  // The members stand in drawing order: the list's Y comes first, padded to 12 columns, then its
  // X, padded to 11. The text value is one blank followed by the trimmed name, which is why a
  // blank name still leaves a single blank.
  struct {
    const char* what;
    std::string list;
    std::string y, x, value;
  } const cases[] = {
      {"converted list: Y in 12 columns is the drawing's x",
       crlf({"4", "  pp1111    593182.380   2325776.490   218.761"}), " 2325776.490", " 593182.380", " pp1111"},
      {"the count, right or wrong, changes nothing",
       crlf({"    17", "  pp1111 116392.604   -3861.314 218.761"}), "   -3861.314", " 116392.604", " pp1111"},
      {"a different height changes nothing",
       crlf({"1", "  pp1111 116392.604   -3861.314 0"}), "   -3861.314", " 116392.604", " pp1111"},
      {"leading blanks of the name field go", crlf({"1", "     123 1 2 3"}), "       2.000", "      1.000", " 123"},
      {"a name field of blanks leaves the one blank", crlf({"1", "         1 2 3"}), "       2.000", "      1.000",
       " "},
      {"tabs and blanks at both ends go, inner ones stay", crlf({"1", "\t a b\t  1 2 3"}), "       2.000",
       "      1.000", " a b"},
      {"an 8-byte name is used whole", crlf({"1", "abcdefgh1 2 3"}), "       2.000", "      1.000", " abcdefgh"},
      {"negative values keep their sign, rounding to zero included",
       crlf({"1", "       a -0.0004 -0.0625 5"}), "      -0.063", "     -0.000", " a"},
      {"over-wide numbers are written whole",
       crlf({"1", "       a -1234567890.5 123456789.25 5"}), "123456789.250", "-1234567890.500", " a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dxf(c.list), crlf(dxfBeginning()) + dxfInsert(c.y, c.x) + dxfText(c.y, c.x, c.value) + dxfEnd());
  }
}

TEST(Dxf, NumberThatDoesNotParseStopsTheExport) {
  const std::string lists[] = {
      crlf({"1", "  pp1111 116392,604   -3861.314 218.761"}),
      crlf({"1", "  pp1111 116392.604   -3861.314 218.761", ""}),
      crlf({"one"}),
  };
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    EXPECT_THROW(dxf(list), InvalidInput);
  }
}

// A list source that says when it has been let go.
class WatchedSource : public ByteSource {
 public:
  // The flag belongs to the caller and must outlive the source, since the destructor writes to it.
  // It is not cleared here; whoever makes the source does that.
  WatchedSource(std::string bytes, bool& released) : bytes_(std::move(bytes)), released_(released) {}
  ~WatchedSource() override { released_ = true; }
  std::size_t read(char* buf, std::size_t n) override {
    // Once all bytes are handed out this is 0, which tells the reader that the list has ended.
    const std::size_t take = std::min(n, bytes_.size() - at_);
    std::memcpy(buf, bytes_.data() + at_, take);
    at_ += take;
    return take;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
  bool& released_;
};

TEST(Dxf, TextsComeFromALaterReadingOfTheList) {
  // A look at the list's code page first, then the inserts, then the texts: what the
  // last reading finds is what the texts show, and it is parsed in full, Z included,
  // although Z never reaches the file.
  const std::string first = crlf({"1", "  pp1111 116392.604   -3861.314 218.761"});
  const std::string second[] = {
      crlf({"1", "  vrt_12 117656.262   -3933.068 217.119"}),
      crlf({"1", "  pp1111 116392.604   -3861.314 218,761"}),
  };

  std::string out;
  bool firstReleased = false;
  bool firstReleasedBeforeReopen = false;
  int calls = 0;
  // Returns the opener for one export. The second list is captured by copy because the parameter
  // ends with this call, whereas the counter and flags are shared with the test, which reads them
  // afterwards.
  auto openList = [&](const std::string& again) {
    return [&, again]() {
      ++calls;
      if (calls <= 2) {
        // Noted before the flag is cleared for the new source; the other way round it would always
        // read false. Each opening overwrites the note, so after three calls it tells whether the
        // second reader was gone before the third was opened.
        firstReleasedBeforeReopen = firstReleased;
        firstReleased = false;
        return TextReader(std::make_unique<WatchedSource>(first, firstReleased));
      }
      firstReleasedBeforeReopen = firstReleased;
      return TextReader::fromString(again);
    };
  };

  {
    TextWriter w = TextWriter::toString(out);
    writeDxf(openList(second[0]), w);
    w.close();
  }
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(firstReleasedBeforeReopen);
  // The insert carries the point of the first list and the text that of the second, coordinates as
  // well as name.
  EXPECT_EQ(out, crlf(dxfBeginning()) + dxfInsert("   -3861.314", " 116392.604") +
                     dxfText("   -3933.068", " 117656.262", " vrt_12") + dxfEnd());

  // Without this reset the next export would start at call 4 and get the second list at once, so
  // the failure would no longer come from the third reading.
  calls = 0;
  firstReleased = false;
  TextWriter w = TextWriter::toString(out);
  EXPECT_THROW(writeDxf(openList(second[1]), w), InvalidInput);
  EXPECT_EQ(calls, 3);
}

// The drawing declares ANSI_1251: a list in UTF-8 has its names written in
// Windows-1251, a character that Windows-1251 lacks as DXF's "\U+XXXX"; a list that is
// not UTF-8 as a whole keeps the bytes of its names, Windows-1251 mostly.
TEST(Dxf, NamesAreWrittenInTheDeclaredCodePage) {
  // Beyond U+FFFF a character is written as its UTF-16 pair: U+1F600 less 0x10000 is 0xF600, whose
  // upper bits give D83D and lower ten DE00. Literals such as "\xB9" "12" are split because a hex
  // escape would otherwise take in the digits after it.
  struct {
    const char* what;
    std::string fieldA, fieldB;  // the name fields of the list's two points, 8 bytes each
    std::string labelA, labelB;  // their text values
  } const cases[] = {
      {"UTF-8 Cyrillic in Windows-1251", "Пунк", "    Ёж", " \xCF\xF3\xED\xEA", " \xA8\xE6"},
      {"letters beyond the alphabet block", "   №12", "   ґ€", " \xB9" "12", " \xB4\x88"},
      {"a character Windows-1251 lacks", "  Ω✓x", "     abc", " \\U+03A9\\U+2713x", " abc"},
      {"beyond U+FFFF as its two halves", "    \xF0\x9F\x98\x80", "     abc", " \\U+D83D\\U+DE00", " abc"},
      {"plain ASCII as it is", "  pp1111", "     123", " pp1111", " 123"},
      {"Windows-1251 bytes as they are", "   \xD2\xEE\xF7\xEA\xE0", "     \xD0\xB9\xB9", " \xD2\xEE\xF7\xEA\xE0",
       " \xD0\xB9\xB9"},
      // One byte that is no UTF-8 decides for the whole list: the pair D0 B9, "й" in
      // UTF-8, stays the two Windows-1251 letters "Р№" that it is there.
      {"a UTF-8 letter in a list that is not UTF-8", "     \xD0\xB9x", "     \xFF" "ab", " \xD0\xB9x", " \xFF" "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A shorter field would draw the blank and digits of X into the name, and a longer one would
    // spill into X. The size is in bytes, so four Cyrillic letters in UTF-8 fill it.
    ASSERT_EQ(c.fieldA.size(), 8u);
    ASSERT_EQ(c.fieldB.size(), 8u);
    const std::string list = crlf({"2", c.fieldA + " 1 2 3", c.fieldB + " 4 5 6"});
    EXPECT_EQ(dxf(list), crlf(dxfBeginning()) + dxfInsert("       2.000", "      1.000") +
                             dxfInsert("       5.000", "      4.000") +
                             dxfText("       2.000", "      1.000", c.labelA) +
                             dxfText("       5.000", "      4.000", c.labelB) + dxfEnd());
  }
}

}  // namespace
}  // namespace koordel
