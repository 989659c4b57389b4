// Names shown readably whatever their code page.
#include "pointlist/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadableUtf8, KeepsUtf8AndShowsEveryOtherByteAsItsWindows1251Letter) {
  struct Row {
    const char* guards;
    std::string bytes;
    std::string shown;
  };
  // Both readings can meet in one name: in "1\xd0\xa2\xd0" the pair D0 A2 is the UTF-8 letter Т
  // and stays, while the last D0, with nothing after it, becomes the Windows-1251 letter Р.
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

}  // namespace
