#pragma once
// Scanning list text: finding the next control byte fast (lines and tokens end only at
// bytes below 33, and the usual list line has none for some 40 bytes, so eight bytes are
// tested at a time), and the shape of one line for the tests of what reads alone.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "formats/layout.h"

namespace koordel::detail {

// The first byte in [p, end) whose value is below `limit` (at most 128), or `end`.
inline const char* findBelow(const char* p, const char* end, unsigned char limit) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t below = kOnes * limit;
  while (end - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    // A byte b < limit (both below 128) borrows into its high bit; bytes of 128 and
    // more are masked out by ~x.
    if ((x - below) & ~x & kHighs) break;
    p += 8;
  }
  while (p != end && static_cast<unsigned char>(*p) >= limit) ++p;
  return p;
}

// Runs of bytes above kLastBlank in `s`.
inline int wordsIn(std::string_view s) {
  int words = 0;
  bool inWord = false;
  for (const char c : s) {
    const bool wordByte = static_cast<unsigned char>(c) > kLastBlank;
    if (wordByte && !inWord) ++words;
    inWord = wordByte;
  }
  return words;
}

// No line end inside (a lone CR ends a line of its own) and no Ctrl-Z, after which
// nothing is read.
inline bool isOneLine(std::string_view line) {
  static constexpr char kEnds[] = {'\r', '\n', kCtrlZ};
  return line.find_first_of(std::string_view(kEnds, std::size(kEnds))) == std::string_view::npos;
}

}  // namespace koordel::detail
