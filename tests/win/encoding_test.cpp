/*
 * Checks the two directions of text conversion against literal expected values: bytes in either
 * encoding to UTF-16, and UTF-16 back to UTF-8.
 */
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
  // The fallback works per sequence, not per string: in the last row D0 A2 reads as UTF-8 U+0422,
  // while the D2 after it, lacking a continuation byte, reads as Windows-1251, also U+0422.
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

TEST(Utf8Test, WritesNamesAsUtf8) {
  EXPECT_EQ(utf8(L"C:\\\u0422\u043E\u0447\u043A\u0438\\pts.txt"),
            "C:\\\xD0\xA2\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB8\\pts.txt");
  // The two surrogates must join into one four-byte sequence; encoded separately they would give
  // six invalid bytes.
  EXPECT_EQ(utf8(L"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  // A lone surrogate cannot be written: it stands as U+FFFD rather than as bad bytes.
  EXPECT_EQ(utf8(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"a"),
            "\xEF\xBF\xBD"
            "a");
}

}  // namespace
}  // namespace koordel::win32
