// The panes' lines as every face shows them: bytes in any encoding read by one code page
// for the whole text, lines cut for display without decoding the rest, edits that leave
// the bytes of untouched lines alone, and offsets for the accessibility interfaces.
#include "model/pane_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace koordel::model {
namespace {

// "Точка" and "Тест" as Windows writes them in Russian.
const std::string kTochka1251 = "\xD2\xEE\xF7\xEA\xE0";
const std::string kTest1251 = "\xD2\xE5\xF1\xF2";

PaneLines linesOf(const std::string& bytes) {
  PaneLines lines;
  lines.reset(Text(bytes));
  return lines;
}

std::string utf8Of(std::u16string_view text) {
  std::string out;
  encodeUtf8(text, out);
  return out;
}

TEST(PaneCharactersTest, AWholeTextIsReadByOneCodePage) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string shown;
  };
  const Case cases[] = {
      {"UTF-8 throughout", "\xD0\xB9" "1\r\n\xD0\xA2", u"\u0439" "1\n\u0422"},
      {"a Windows-1251 line elsewhere", "\xD0\xB9" "1\r\n\xD2\xEE", u"\u0420\u2116" "1\n\u0422\u043E"},
      {"one stray byte at the end", "\xD0\xB9" "1\r\n\xFF", u"\u0420\u2116" "1\n\u044F"},
      {"a sequence cut short by the end", "x\r\n\xD0", u"x\n\u0420"},
      {"beyond the BMP as a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"plain ASCII", "pt 1 2 3\r\n", u"pt 1 2 3\n"},
      {"Windows-1251 and UTF-8 lines", "     2\r\n\xD2\xEE 1 2 3\r\n\xD0\xA2 4 5 6\r\n",
       u"     2\n\u0422\u043E 1 2 3\n\u0420\u045E 4 5 6\n"},
      {"no line end after the last line", "     1\r\n\xD2\xEE 1 2 3", u"     1\n\u0422\u043E 1 2 3"},
      {"bytes that are neither, and an empty line", "\xC0\xAF\xFF\r\n\r\n", u"\u0410\u0407\u044F\n\n"},
  };
  for (const Case& c : cases) {
    const PaneLines lines = linesOf(c.bytes);
    EXPECT_EQ(lines.text({0, 0}, lines.end()), c.shown) << c.what;
    EXPECT_EQ(lines.characterCount(), static_cast<std::int64_t>(c.shown.size())) << c.what;
    EXPECT_EQ(lines.bytes(), c.bytes) << c.what;
  }
}

TEST(PaneCharactersTest, TextBackToBytes) {
  std::string kept = "kept";
  EXPECT_FALSE(encodeWindows1251(u"T\u0435\u0441\u0442\u2713", kept)) << "a check mark has no Windows-1251 byte";
  EXPECT_EQ(kept, "kept");
  std::string back;
  EXPECT_TRUE(encodeWindows1251(u"\u0422\u0451\u2116\u0098", back));
  EXPECT_EQ(back, "\xD2\xB8\xB9\x98");
  EXPECT_EQ(utf8Of(u"\u0422\xD83D\xDE00"), "\xD0\xA2\xF0\x9F\x98\x80");
  // A lone surrogate cannot be written: it stands as U+FFFD rather than as bad bytes.
  EXPECT_EQ(utf8Of(std::u16string(1, char16_t{0xD800}) + u"a"), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(utf8Of(u"a" + std::u16string(1, char16_t{0xDC00})), "a\xEF\xBF\xBD");
}

// A long line is drawn from its start: the rest of it is not decoded, and a pair of
// surrogates is not parted at the cut.
TEST(PaneLinesTest, TheStartOfALine) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t most;
    std::u16string start;
    bool whole;
  };
  const Case cases[] = {
      {"a short line is whole", "abc\r\nnext", 8, u"abc", true},
      {"exactly as long as the room", "abc\r\n", 3, u"abc", true},
      {"ASCII cut", "abcdef", 4, u"abcd", false},
      {"UTF-8 letters cut by characters, not bytes", "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82", 2, u"\u0422\u0435", false},
      {"Windows-1251 cut", kTest1251, 3, u"\u0422\u0435\u0441", false},
      {"a surrogate pair stays whole", "a\xF0\x9F\x98\x80z", 2, u"a", false},
      {"an empty line", "\r\nx", 5, u"", true},
  };
  for (const Case& c : cases) {
    const PaneLines lines = linesOf(c.bytes);
    bool whole = !c.whole;
    EXPECT_EQ(lines.lineStart(0, c.most, &whole), c.start) << c.what;
    EXPECT_EQ(whole, c.whole) << c.what;
    EXPECT_EQ(lines.lineLength(0), static_cast<std::int64_t>(lines.line(0).size())) << c.what;
  }
  // An edited line is cut the same way.
  PaneLines lines = linesOf("x\r\n");
  lines.replace({0, 1}, {0, 1}, u"y\xD83D\xDE00");
  bool whole = true;
  EXPECT_EQ(lines.lineStart(0, 3, &whole), u"xy");
  EXPECT_FALSE(whole);
  EXPECT_EQ(lines.lineStart(0, 4, &whole), u"xy\xD83D\xDE00");
  EXPECT_TRUE(whole);
}

TEST(PaneLinesTest, LinesFollowTheLineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    std::int64_t count;
    std::u16string last;
  };
  const Case cases[] = {
      {"nothing is one empty line", "", 1, u""},
      {"an empty line after the last line end", "a\r\nb\r\n", 3, u""},
      {"a last line without its end", "a\r\nlast", 2, u"last"},
      {"LF and a lone CR in the middle of a line", "a\nb\rc", 2, u"b\rc"},
  };
  for (const Case& c : cases) {
    const PaneLines lines = linesOf(c.bytes);
    EXPECT_EQ(lines.count(), c.count) << c.what;
    EXPECT_EQ(lines.line(c.count - 1), c.last) << c.what;
    EXPECT_EQ(lines.bytes(), c.bytes) << c.what;
  }
}

// Line ends are looked for eight bytes at a time: a line feed is found in every place
// of a word, beside every other byte (a vertical tab, 0x8A, another line feed), and in
// the bytes after the last whole word.
TEST(PaneLinesTest, EveryLineFeedIsFoundWhereverItFalls) {
  std::string text;
  for (unsigned b = 0; b < 256; ++b) {
    text.append(b % 13, 'x');
    text.push_back(static_cast<char>(b));
    text.push_back('\n');
    text.push_back(static_cast<char>(255 - b));
  }
  // Cut short anywhere in the last word, so that the line feeds after it are found too.
  for (std::size_t cut = text.size() - 9; cut <= text.size(); ++cut) {
    const std::string head = text.substr(0, cut);
    // Split byte by byte: a line ends at each line feed, a CR before it with it.
    std::vector<std::int64_t> lengths{0};
    for (std::size_t i = 0; i < head.size(); ++i) {
      if (head[i] != '\n') {
        ++lengths.back();
        continue;
      }
      if (i > 0 && head[i - 1] == '\r' && lengths.back() > 0) --lengths.back();
      lengths.push_back(0);
    }
    const PaneLines lines = linesOf(head);  // not UTF-8: a character a byte
    ASSERT_EQ(lines.count(), static_cast<std::int64_t>(lengths.size())) << "cut at " << cut;
    for (std::size_t i = 0; i < lengths.size(); ++i)
      ASSERT_EQ(lines.lineLength(static_cast<std::int64_t>(i)), lengths[i]) << "line " << i << ", cut at " << cut;
  }
}

// What is typed is saved in the pane's code page; every line not changed keeps the
// bytes it was shown from.
TEST(PaneLinesTest, EditsKeepTheBytesOfUntouchedLines) {
  const std::string mixed = kTochka1251 + " \xD0\x96 1 2 3\r\n";  // Windows-1251 and a UTF-8 "Ж"
  struct Case {
    const char* what;
    std::string original;
    TextPos from, to;
    std::u16string typed;
    std::string saved;
  };
  const Case cases[] = {
      {"a Windows-1251 line stays Windows-1251", kTest1251 + "\r\n", {0, 4}, {0, 4}, u"\u044B",
       kTest1251 + "\xFB\r\n"},
      {"a UTF-8 line stays UTF-8", "\xD0\xA2\r\n", {0, 1}, {0, 1}, u"\u044B", "\xD0\xA2\xD1\x8B\r\n"},
      {"a character Windows-1251 lacks makes the line UTF-8", kTest1251 + "\r\n", {0, 4}, {0, 4}, u"\u4E2D",
       "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82\xE4\xB8\xAD\r\n"},
      {"a new line in a Windows-1251 pane is Windows-1251", kTest1251 + "\r\nabc\r\n", {1, 3}, {1, 3}, u"\n\u0416",
       kTest1251 + "\r\nabc\r\n\xC6\r\n"},
      {"a line of two encodings survives an edit elsewhere", mixed + "x\r\n", {1, 1}, {1, 1}, u"y", mixed + "xy\r\n"},
      {"a line added before shown ones keeps their bytes", "\xD2 1\r\n\xD0\xA2 2\r\n", {0, 0}, {0, 0}, u"x\n",
       "x\r\n\xD2 1\r\n\xD0\xA2 2\r\n"},
      {"a new line after a line keeps that line", mixed, {0, 14}, {0, 14}, u"\n", mixed.substr(0, 14) + "\r\n\r\n"},
      {"joining two lines writes the line they make", kTest1251 + "\r\n" + kTochka1251 + "\r\n", {0, 4}, {1, 0}, u"",
       kTest1251 + kTochka1251 + "\r\n"},
      {"pasted lines over a selection", kTest1251 + "\r\nzz\r\n", {0, 1}, {1, 1}, u"1\n2\n3",
       "\xD2" "1\r\n2\r\n3z\r\n"},
      {"an emptied pane", kTest1251 + "\r\n" + kTochka1251, {0, 0}, {1, 5}, u"", ""},
      {"a line typed back to what it was is its bytes again", mixed, {0, 3}, {0, 4}, u"\u043A", mixed},
  };
  for (const Case& c : cases) {
    PaneLines lines = linesOf(c.original);
    lines.replace(c.from, c.to, c.typed);
    EXPECT_EQ(lines.bytes(), c.saved) << c.what;
    EXPECT_TRUE(lines.edited()) << c.what;
  }
}

TEST(PaneLinesTest, ReplaceGivesTheEndOfWhatWasPut) {
  PaneLines lines = linesOf("abc\r\ndef");
  EXPECT_EQ(lines.replace({0, 1}, {0, 2}, u"XY"), (TextPos{0, 3}));
  EXPECT_EQ(lines.replace({1, 3}, {1, 3}, u"1\n22"), (TextPos{2, 2}));
  // Places outside the text are brought into it; a range given backwards is the same.
  EXPECT_EQ(lines.replace({9, 9}, {2, 0}, u"!"), (TextPos{2, 1}));
  EXPECT_EQ(lines.text({0, 0}, lines.end()), u"aXYc\ndef1\n!");
  EXPECT_EQ(lines.widest(), 4);
}

TEST(PaneLinesTest, OffsetsCountOneForEachLineEnd) {
  PaneLines lines = linesOf(kTest1251 + "\r\n\r\nabc");
  EXPECT_EQ(lines.offsetOf({2, 1}), 4 + 1 + 1 + 1);
  EXPECT_EQ(lines.posAt(5), (TextPos{1, 0}));
  EXPECT_EQ(lines.posAt(100), (TextPos{2, 3}));
  EXPECT_EQ(lines.posAt(-3), (TextPos{0, 0}));
  // An edit moves what follows it.
  lines.replace({0, 0}, {0, 0}, u"\n");
  EXPECT_EQ(lines.offsetOf({3, 1}), 8);
  EXPECT_EQ(lines.characterCount(), 10);
}

TEST(PaneLinesTest, LinesAddedKeepTheIndex) {
  PaneLines lines = linesOf("a\r\nb\r\n");
  EXPECT_TRUE(lines.extend(Text("a\r\nb\r\ntotal\r\n")));
  EXPECT_EQ(lines.count(), 4);
  EXPECT_EQ(lines.line(2), u"total");
  // Not an extension: the last line had no end, or the text before changed.
  PaneLines open = linesOf("a\r\nb");
  EXPECT_FALSE(open.extend(Text("a\r\nb\r\nc\r\n")));
  EXPECT_FALSE(lines.extend(Text("x\r\nb\r\ntotal\r\nmore\r\n")));
  // Lines that are not UTF-8 after a text that is would change how all of it reads.
  EXPECT_FALSE(lines.extend(Text("a\r\nb\r\ntotal\r\n" + kTest1251 + "\r\n")));
}

// A face lets a pane's text go while an action runs and gives the same bytes back: the
// index it kept shows them, no line looked at again; meanwhile it shows one empty line.
TEST(PaneLinesTest, TheTextLetGoComesBackByItsIndex) {
  const Text text("a\r\n" + kTest1251 + "\r\nlonger line\r\n");
  PaneLines lines;
  lines.reset(text);
  EXPECT_EQ(lines.offsetOf({2, 0}), 7);
  lines.letGo();
  EXPECT_EQ(lines.count(), 1);
  EXPECT_EQ(lines.line(0), u"");
  EXPECT_EQ(lines.bytes(), "");
  EXPECT_TRUE(lines.giveBack(text));
  EXPECT_EQ(lines.count(), 4);
  EXPECT_EQ(lines.line(1), u"\u0422\u0435\u0441\u0442");
  EXPECT_EQ(lines.widest(), 11);
  EXPECT_EQ(lines.coding(), TextCoding::Windows1251);
  EXPECT_EQ(lines.posAt(7), (TextPos{2, 0}));
  EXPECT_EQ(lines.bytes(), *text);
  // Another text than the one let go is indexed anew; so is one after a text was taken
  // in between.
  lines.letGo();
  EXPECT_FALSE(lines.giveBack(Text("x\r\n")));
  EXPECT_EQ(lines.count(), 2);
  lines.letGo();
  lines.reset(Text("y"));
  EXPECT_FALSE(lines.giveBack(Text("x\r\n")));
  EXPECT_EQ(lines.line(0), u"x");
  // The user's edits are not let go.
  lines.replace({0, 1}, {0, 1}, u"!");
  lines.letGo();
  EXPECT_EQ(lines.line(0), u"x!");
}

}  // namespace
}  // namespace koordel::model
