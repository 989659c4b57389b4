#include "win/Encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace koordel::win32 {
namespace {

TEST(WideTest, ShowsUtf8AsItIsAndOtherBytesAsWindows1251) {
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring shown;
  };
  const Case cases[] = {
      {"ASCII", "pp1 116392.604", L"pp1 116392.604"},
      {"UTF-8 Cyrillic", "\xD0\xA2\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB0", L"\u0422\u043E\u0447\u043A\u0430"},
      {"Windows-1251 name", "\xD2\xEE\xF7\xEA\xE0 \xB9\x35", L"\u0422\u043E\u0447\u043A\u0430 \u2116\x35"},
      {"an overlong form is two letters", "\xC0\xAF", L"\u0410\u0407"},
      {"beyond the BMP as a surrogate pair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
      {"0x98 keeps its byte", "\x98", L"\u0098"},
      {"valid UTF-8 beside a stray byte", "\xD0\xA2\xD2", L"\u0422\u0422"},
  };
  for (const Case& c : cases) EXPECT_EQ(wide(c.bytes), c.shown) << c.what;
}

// A pane reads its whole text by one code page: in a text that is not UTF-8 as a whole,
// the bytes of a UTF-8 letter are the two Windows-1251 letters they are there.
TEST(PaneWideTest, AWholeTextIsReadByOneCodePage) {
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring shown;
  };
  const Case cases[] = {
      {"UTF-8 throughout", "\xD0\xB9" "1\r\n\xD0\xA2", L"\u0439" "1\r\n\u0422"},
      {"a Windows-1251 line elsewhere", "\xD0\xB9" "1\r\n\xD2\xEE", L"\u0420\u2116" "1\r\n\u0422\u043E"},
      {"one stray byte at the end", "\xD0\xB9" "1\r\n\xFF", L"\u0420\u2116" "1\r\n\u044F"},
      {"plain ASCII", "pt 1 2 3\r\n", L"pt 1 2 3\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(paneWide(c.bytes, hasForeignBytes(c.bytes)), c.shown) << c.what;
}

TEST(Utf8Test, WritesNamesAsUtf8) {
  EXPECT_EQ(utf8(L"C:\\\u0422\u043E\u0447\u043A\u0438\\pts.txt"),
            "C:\\\xD0\xA2\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB8\\pts.txt");
  EXPECT_EQ(utf8(L"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  // A lone surrogate cannot be written: it stands as U+FFFD rather than as bad bytes.
  EXPECT_EQ(utf8(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"a"),
            "\xEF\xBF\xBD"
            "a");
}

TEST(ForeignBytesTest, FindsBytesShownThroughWindows1251) {
  EXPECT_FALSE(hasForeignBytes("     4\r\n"));
  EXPECT_FALSE(hasForeignBytes("\xD0\xA2\xD0\xBE"));
  EXPECT_TRUE(hasForeignBytes("\xD2\xEE"));
  EXPECT_TRUE(hasForeignBytes("\xD0"));  // a sequence cut short
}

TEST(TypedBytesTest, AnUnchangedPaneGivesItsBytesBack) {
  // Windows-1251, UTF-8 and a line of bytes that is neither, with and without a line
  // end after the last line.
  for (const std::string& shown :
       {std::string("     2\r\n\xD2\xEE\xF7\xEA\xE0 1 2 3\r\n\xD0\xA2 4 5 6\r\n"),
        std::string("     1\r\n\xD2\xEE\xF7\xEA\xE0 1 2 3"), std::string("\xC0\xAF\xFF\r\n\r\n")}) {
    const bool foreign = hasForeignBytes(shown);
    EXPECT_EQ(typedBytes(paneWide(shown, foreign), shown, foreign), shown);
  }
}

TEST(TypedBytesTest, AChangedLineTakesTheCodePageOfItsPane) {
  const std::string shown1251 = "     1\r\n\xD2\xEE\xF7\xEA\xE0 1 2 3\r\n";
  const std::string shownUtf8 = "     1\r\n\xD0\xA2 1 2 3\r\n";
  struct Case {
    const char* what;
    std::wstring typed;
    std::string shown;
    std::string bytes;
  };
  const Case cases[] = {
      {"Windows-1251 pane", L"     1\r\n\u0422\u043E\u0447\u043A\u0430 1 2 9\r\n", shown1251,
       "     1\r\n\xD2\xEE\xF7\xEA\xE0 1 2 9\r\n"},
      {"UTF-8 pane", L"     1\r\n\u0422 1 2 9\r\n", shownUtf8, "     1\r\n\xD0\xA2 1 2 9\r\n"},
      {"a letter Windows-1251 lacks makes the line UTF-8", L"     1\r\n\u0422\u4E2D\r\n", shown1251,
       "     1\r\n\xD0\xA2\xE4\xB8\xAD\r\n"},
      {"lines pasted with LF end in CR LF", L"a\nb\rc", "", "a\r\nb\r\nc"},
      {"an emptied pane", L"", shown1251, ""},
      // The bytes of a UTF-8 letter among Windows-1251 ones are shown as the two letters
      // they are there, and stay as they were when the line is not changed.
      {"a line added before shown ones keeps their bytes", L"x\r\n\u0422 1\r\n\u0420\u045E 2\r\n",
       "\xD2 1\r\n\xD0\xA2 2\r\n", "x\r\n\xD2 1\r\n\xD0\xA2 2\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(typedBytes(c.typed, c.shown, hasForeignBytes(c.shown)), c.bytes) << c.what;
}

}  // namespace
}  // namespace koordel::win32
