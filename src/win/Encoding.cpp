#include "win/Encoding.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "formats/code_page.h"

namespace koordel::win32 {

namespace {

void appendCodePoint(char32_t cp, std::wstring& out) {
  if (cp > 0xFFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<wchar_t>(cp));
  }
}

void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The code points of UTF-16 text; a lone surrogate stands for U+FFFD.
template <typename F>
void eachCodePoint(std::wstring_view text, F f) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<char32_t>(static_cast<unsigned short>(text[i]));
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      const auto d = static_cast<char32_t>(static_cast<unsigned short>(text[i + 1]));
      if (d >= 0xDC00 && d < 0xE000) {
        f(0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00));
        ++i;
        continue;
      }
    }
    f(c >= 0xD800 && c < 0xE000 ? char32_t{0xFFFD} : c);
  }
}

// The Windows-1251 byte of a character; 0 when it has none (or is NUL).
unsigned char windows1251Byte(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  static const std::unordered_map<char32_t, unsigned char> bytes = [] {
    std::unordered_map<char32_t, unsigned char> m;
    for (unsigned b = 0x80; b < 0x100; ++b)
      m.emplace(windows1251(static_cast<unsigned char>(b)), static_cast<unsigned char>(b));
    return m;
  }();
  const auto it = bytes.find(cp);
  return it == bytes.end() ? 0 : it->second;
}

// One line as the user typed it, in the pane's code page.
std::string encodeLine(std::wstring_view line, bool foreign) {
  std::string out;
  bool fits = foreign;
  if (foreign) {
    eachCodePoint(line, [&](char32_t cp) {
      const unsigned char b = windows1251Byte(cp);
      if (b == 0 && cp != 0) fits = false;
      out.push_back(static_cast<char>(b));
    });
    if (fits) return out;
    out.clear();
  }
  eachCodePoint(line, [&](char32_t cp) { appendUtf8(cp, out); });
  return out;
}

// The lines of `bytes`, split at CR LF, LF or CR.
template <typename Char, typename F>
void eachLine(std::basic_string_view<Char> s, F f) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != Char('\r') && s[i] != Char('\n')) continue;
    f(s.substr(start, i - start), true);
    if (s[i] == Char('\r') && i + 1 < s.size() && s[i + 1] == Char('\n')) ++i;
    start = i + 1;
  }
  f(s.substr(start), false);
}

}  // namespace

std::wstring wide(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<wchar_t>(b));
      ++i;
      continue;
    }
    char32_t cp = 0;
    if (const std::size_t n = utf8SequenceAt(bytes, i, cp)) {
      appendCodePoint(cp, out);
      i += n;
    } else {
      out.push_back(static_cast<wchar_t>(windows1251(b)));
      ++i;
    }
  }
  return out;
}

std::string utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  eachCodePoint(text, [&](char32_t cp) { appendUtf8(cp, out); });
  return out;
}

bool hasForeignBytes(std::string_view bytes) { return !isUtf8(bytes); }

std::wstring paneWide(std::string_view bytes, bool foreign) {
  if (!foreign) return wide(bytes);
  std::wstring out;
  out.reserve(bytes.size());
  for (const char c : bytes) out.push_back(static_cast<wchar_t>(windows1251(static_cast<unsigned char>(c))));
  return out;
}

std::string typedBytes(std::wstring_view text, std::string_view shown, bool foreign) {
  std::vector<std::string_view> shownLines;
  eachLine<char>(shown, [&](std::string_view line, bool) { shownLines.push_back(line); });
  // The lines as they were shown, by their text on the screen; made only once a line
  // is not where it was shown (one was added or taken away).
  std::unordered_map<std::wstring, std::string_view> byText;
  bool mapped = false;
  std::size_t next = 0;  // the shown line that the next typed one most likely is
  std::string out;
  out.reserve(text.size());
  eachLine<wchar_t>(text, [&](std::wstring_view line, bool ended) {
    if (next < shownLines.size() && paneWide(shownLines[next], foreign) == line) {
      out.append(shownLines[next]);
    } else {
      if (!mapped) {
        for (const std::string_view l : shownLines) byText.emplace(paneWide(l, foreign), l);
        mapped = true;
      }
      const auto it = byText.find(std::wstring(line));
      if (it != byText.end())
        out.append(it->second);
      else
        out.append(encodeLine(line, foreign));
    }
    ++next;
    if (ended) out.append("\r\n");
  });
  return out;
}

}  // namespace koordel::win32
