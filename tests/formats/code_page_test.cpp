// Names shown readably whatever their code page, and whole texts read by one.
#include "formats/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadableUtf8, KeepsUtf8AndShowsEveryOtherByteAsItsWindows1251Letter) {
  struct Row {
    const char* guards;
    std::string bytes;
    std::string shown;
  };
  // Each valid UTF-8 sequence is kept and only the bytes outside one are converted, so both
  // codings can stand in one string. In 1 D0 A2 D0 the pair D0 A2 is the letter Т, and the last
  // D0, with nothing after it, is read as the Windows-1251 letter Р. The overlong C0 AF gives two
  // letters.
  const Row rows[] = {
      {"ASCII as it is", "pp1111", "pp1111"},
      {"UTF-8 as it is", "Точка №1", "Точка №1"},
      {"Windows-1251 letters", "\xd2\xee\xf7\xea\xe0 \xa8\xb8 \xb9", "Точка Ёё №"},
      {"0x98 has no letter and stays U+0098", "\x98", "\xc2\x98"},
      {"a UTF-8 letter cut short", "1\xd0\xa2\xd0", "1ТР"},
      {"overlong form", "\xc0\xaf", "АЇ"},
  };
  for (const Row& r : rows) EXPECT_EQ(koordel::readableUtf8(r.bytes), r.shown) << r.guards;
}

TEST(CodePage, WholeTextsAreUtf8OrNot) {
  struct {
    const char* what;
    std::string bytes;
    bool utf8;
  } const cases[] = {
      {"empty", "", true},
      {"ASCII, longer than a word", "pp1111 116392.604 -3861.314", true},
      {"Cyrillic", "Точка №1", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"Windows-1251", "\xD2\xEE\xF7\xEA\xE0", false},
      {"one stray byte after much ASCII", std::string(100, 'a') + "\xFF", false},
      {"a sequence cut by the end", "abcdefgh\xD0", false},
      {"overlong", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(koordel::isUtf8(c.bytes), c.utf8);
    // One answer holds for the whole text: the empty text counts as UTF-8, and a single FF after
    // 100 ASCII bytes makes everything Windows-1251.
    EXPECT_EQ(koordel::codingOf(c.bytes), c.utf8 ? koordel::TextCoding::Utf8 : koordel::TextCoding::Windows1251);
  }
  // Read by one code page: every byte its Windows-1251 letter, UTF-8 or not.
  EXPECT_EQ(koordel::readableUtf8("\xD0\xB9" "1 \xD2", koordel::TextCoding::Windows1251), "Р№1 Т");
  // The letter й is the bytes D0 B9, the same two that come out as Р№ one line above.
  EXPECT_EQ(koordel::readableUtf8("й1", koordel::TextCoding::Utf8), "й1");
}

TEST(CodePage, Utf8GoesToWindows1251WithDxfEscapes) {
  // The escape holds one UTF-16 unit in four hex digits, so U+1F600 needs two of them, the
  // surrogates D83D and DE00.
  struct {
    const char* what;
    std::string utf8, windows1251;
  } const cases[] = {
      {"ASCII", "pp1111", "pp1111"},
      {"А to я", "АБВЮЯабвюя", "\xC0\xC1\xC2\xDE\xDF\xE0\xE1\xE2\xFE\xFF"},
      {"outside the block", "ЁёЂ№€", "\xA8\xB8\x80\xB9\x88"},
      {"no byte in Windows-1251", "Ω", "\\U+03A9"},
      {"beyond U+FFFF", "\xF0\x9F\x98\x80", "\\U+D83D\\U+DE00"},
      {"U+0098, the byte without a letter", "\xC2\x98", "\x98"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    koordel::appendWindows1251(c.utf8, out);
    EXPECT_EQ(out, c.windows1251);
  }
}

}  // namespace
