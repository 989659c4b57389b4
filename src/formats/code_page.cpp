#include "formats/code_page.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace koordel {

namespace {

// Windows-1251 from 0x80 to 0xBF; 0xC0 to 0xFF are А to я in alphabetical order
// (U+0410 to U+044F) and need no table.
constexpr std::array<char16_t, 64> kLow = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',  // 80
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',  // 88
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',  // 90
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',  // 98
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',  // A0
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',  // A8
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',  // B0
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',  // B8
};

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool continuation(std::string_view s, std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
  if (i >= s.size()) return false;
  const unsigned char b = byteAt(s, i);
  return b >= low && b <= high;
}

void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The Windows-1251 byte of a character; 0 where it has none. The letters А to я are one
// block there and need no search.
unsigned char windows1251Byte(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  if (cp >= 0x410 && cp <= 0x44F) return static_cast<unsigned char>(0xC0 + (cp - 0x410));
  for (std::size_t k = 0; k < kLow.size(); ++k)
    if (kLow[k] == cp) return static_cast<unsigned char>(0x80 + k);
  return 0;
}

void appendEscape(char32_t unit, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\U+";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

char16_t windows1251(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return static_cast<char16_t>(u'\u0410' + (byte - 0xC0));
  return kLow[static_cast<std::size_t>(byte - 0x80)];
}

std::size_t utf8SequenceAt(std::string_view s, std::size_t i, char32_t& cp) {
  const unsigned char b = byteAt(s, i);
  auto tail = [&](std::size_t k) { return static_cast<char32_t>(byteAt(s, i + k) & 0x3F); };
  if (b >= 0xC2 && b <= 0xDF) {
    if (!continuation(s, i + 1)) return 0;
    cp = (static_cast<char32_t>(b & 0x1F) << 6) | tail(1);
    return 2;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    // E0 would be overlong below A0; ED A0 and above are surrogates.
    const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = b == 0xED ? 0x9F : 0xBF;
    if (!continuation(s, i + 1, low, high) || !continuation(s, i + 2)) return 0;
    cp = (static_cast<char32_t>(b & 0x0F) << 12) | (tail(1) << 6) | tail(2);
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    // F0 would be overlong below 90; F4 90 and above lie beyond U+10FFFF.
    const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
    if (!continuation(s, i + 1, low, high) || !continuation(s, i + 2) || !continuation(s, i + 3)) return 0;
    cp = (static_cast<char32_t>(b & 0x07) << 18) | (tail(1) << 12) | (tail(2) << 6) | tail(3);
    return 4;
  }
  return 0;
}

bool isUtf8(std::string_view bytes) {
  const char* const data = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Most of a catalogue is ASCII: eight bytes at a time while no high bit is set.
    while (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    while (i < n && byteAt(bytes, i) < 0x80) ++i;
    if (i == n) return true;
    // Cyrillic, the usual letters above ASCII here, takes two bytes a letter.
    const unsigned char lead = byteAt(bytes, i);
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n && (byteAt(bytes, i + 1) & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = utf8SequenceAt(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string readableUtf8(std::string_view bytes, TextCoding coding) {
  if (coding == TextCoding::Utf8) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) appendUtf8(windows1251(static_cast<unsigned char>(c)), out);
  return out;
}

void appendWindows1251(std::string_view utf8, std::string& out) {
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = static_cast<unsigned char>(utf8[i]);
    std::size_t len = 1;
    if (cp >= 0x80) {
      len = utf8SequenceAt(utf8, i, cp);
      if (len == 0) {
        // Not UTF-8 after all: the byte as it is, as the text came.
        out += utf8[i++];
        continue;
      }
    }
    i += len;
    if (const unsigned char b = windows1251Byte(cp); b != 0 || cp == 0) {
      out += static_cast<char>(b);
    } else if (cp > 0xFFFF) {
      appendEscape(0xD800 + ((cp - 0x10000) >> 10), out);
      appendEscape(0xDC00 + ((cp - 0x10000) & 0x3FF), out);
    } else {
      appendEscape(cp, out);
    }
  }
}

std::string readableUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char b = byteAt(bytes, i);
    char32_t cp = 0;
    if (b < 0x80) {
      out += bytes[i++];
    } else if (const std::size_t n = utf8SequenceAt(bytes, i, cp)) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      appendUtf8(windows1251(b), out);
      ++i;
    }
  }
  return out;
}

}  // namespace koordel
