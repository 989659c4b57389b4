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
// its Windows-1251 letter. For a bit of text on its own, a file's name or a token.
std::string readableUtf8(std::string_view bytes);

// ---- Whole texts ---------------------------------------------------------------------
// A catalogue comes in one code page, and a byte of it is read alike wherever it
// stands: "\xD0\xB9" is "й" in a file of UTF-8 and "Р№" in one of Windows-1251. So a
// list, a pane's text or a drawing's names are read by one decision for the whole text,
// never sequence by sequence: a UTF-8 letter here and there in a Windows-1251 file is
// shown as the two Windows-1251 letters its bytes are there.

// True when every byte belongs to a valid UTF-8 sequence; plain ASCII is valid.
bool isUtf8(std::string_view bytes);

// How a whole text's bytes above 127 are read.
enum class TextCoding {
  Utf8,         // the text is valid UTF-8 as a whole
  Windows1251,  // it is not: every byte is a Windows-1251 character
};
inline TextCoding codingOf(std::string_view bytes) {
  return isUtf8(bytes) ? TextCoding::Utf8 : TextCoding::Windows1251;
}

// The bytes of a text read by `coding`, as UTF-8.
std::string readableUtf8(std::string_view bytes, TextCoding coding);

// UTF-8 text (valid) in Windows-1251; a character that Windows-1251 lacks as DXF writes
// one, "\U+" and its four hex digits (a character beyond U+FFFF as its two UTF-16
// halves, so written).
void appendWindows1251(std::string_view utf8, std::string& out);

}  // namespace koordel
