#pragma once
// Names come from Windows machines as often as not, in Windows-1251, and are kept as the
// bytes they are. Where they must be shown, a byte that is not part of a valid UTF-8
// sequence is shown as the Windows-1251 letter it stands for (0xD2 is "Т", 0xB9 is "№")
// rather than as a replacement mark that would hide the name of the point.
#include <cstddef>
#include <string>
#include <string_view>

namespace koordel {

// The character Windows-1251 gives to a byte; bytes below 0x80 are themselves. 0x98
// has none there: it is U+0098, as Windows' own conversion gives it, so that text
// turned back into Windows-1251 still holds the byte.
char16_t windows1251(unsigned char byte);

// The length of the valid UTF-8 sequence that starts at `i` (a byte above 127), or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF. `cp` gets its code point.
std::size_t utf8SequenceAt(std::string_view s, std::size_t i, char32_t& cp);

// The bytes as UTF-8 that a reader can show: valid UTF-8 as it is, every other byte as
// its Windows-1251 letter.
std::string readableUtf8(std::string_view bytes);

}  // namespace koordel
