#pragma once
// The check of a list handed to an export: every line in the columns that its count
// line promises, as firstMisfit tells, found out in blocks side by side.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <optional>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "batch/byte_streams.h"
#include "batch/progress.h"
#include "formats/layout.h"

namespace koordel::batch {

// True when every line of the list `input` (an ordered or converted list, read as a
// pane holds it) is in the columns that its count line promises. False when some line
// is not, or when the list cannot be cut: the whole list is then checked in one go,
// which finds the first such line.
bool fitsInBlocks(const Input& input, Progress& progress);

// ---- The quick look ----------------------------------------------------------------------
// Nearly every list given to an export is one that order or convert wrote, every line in
// exactly its columns. Those lines are seen to fit by their widths alone; anything else
// is left to firstMisfit, which reads line by line and names what is wrong.

// The widths of X, Y and Z that a count line (its line end left off) promises to the
// lines below it: an ordered list's, five blanks and the number, or a converted list's,
// the number alone. None for any other line.
struct PlainWidths {
  std::size_t x = 0, y = 0, z = 0;
};

inline std::optional<PlainWidths> plainWidths(std::string_view countLine) {
  const auto digits = [](std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (digits(countLine)) return PlainWidths{kConvertedXWidth, kConvertedYWidth, kConvertedZWidth};
  if (countLine.starts_with(kCountIndent) && digits(countLine.substr(kCountIndent.size())))
    return PlainWidths{kOrderedXWidth, kOrderedYWidth, kOrderedZWidth};
  return std::nullopt;
}

// True when every line of `lines` (point lines, no count line) is exactly the name field
// and X, Y, Z each right-aligned with blanks in its own field, a blank starting each
// field after X, and ends in CR LF or LF (the last line may have no end): lines that
// firstMisfit takes. False says only "not plainly": a Ctrl-Z, a lone CR, an empty line,
// a number wider than its field or any other line is for firstMisfit to judge.
inline bool plainLinesFit(std::string_view lines, const PlainWidths& w) {
  if (lines.empty()) return true;
  if (std::memchr(lines.data(), kCtrlZ, lines.size()) != nullptr) return false;
  const std::size_t fields[3] = {w.x, w.y, w.z};
  const std::size_t width = kNameField + w.x + w.y + w.z;
  const auto* p = reinterpret_cast<const unsigned char*>(lines.data());
  const auto* const end = p + lines.size();
  while (p != end) {
    // Every line is just `width` bytes long, so its end is where it must be.
    const std::size_t left = static_cast<std::size_t>(end - p);
    std::size_t next;  // from the line's start to the next one's
    if (left == width) next = width;  // the last line, without its end
    else if (left > width && p[width] == '\n') next = width + 1;
    else if (left > width + 1 && p[width] == '\r' && p[width + 1] == '\n') next = width + 2;
    else return false;
#if defined(__SSE2__)
    // The same tests as below, 48 bytes at a time, where 48 bytes are left.
    if (left >= 48 && width < 48) {
      const auto bitsOf = [p](char c) {
        const __m128i b = _mm_set1_epi8(c);
        std::uint64_t m = 0;
        for (int k = 0; k < 3; ++k) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
          m |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, b)))) << (16 * k);
        }
        return m;
      };
      std::uint64_t inked = 0;  // bytes above a blank
      for (int k = 0; k < 3; ++k) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)),
                                        _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i above = _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(kLastBlank ^ 0x80)));
        inked |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(above))) << (16 * k);
      }
      const std::uint64_t blanks = bitsOf(' ');
      const std::uint64_t name = (std::uint64_t{1} << kNameField) - 1;
      const std::uint64_t numbers = ((std::uint64_t{1} << width) - 1) & ~name;
      const std::size_t y = kNameField + w.x, z = y + w.y;
      const std::uint64_t starts = (std::uint64_t{1} << y) | (std::uint64_t{1} << z);
      const std::uint64_t ends = (starts >> 1) | (std::uint64_t{1} << (width - 1));
      const std::uint64_t inside = numbers & ~(std::uint64_t{1} << kNameField) & ~starts;
      if (((bitsOf('\r') | bitsOf('\n')) & name) != 0 || ((blanks | inked) & numbers) != numbers ||
          (inked & ends) != ends || (blanks & starts) != starts || ((inked << 1) & blanks & inside) != 0)
        return false;
      p += next;
      continue;
    }
#endif
    unsigned bad = 0;
    // The name field is taken by position, any bytes but those that end a line.
    for (std::size_t i = 0; i < kNameField; ++i) bad |= (p[i] == '\r') | (p[i] == '\n');
    // The numbers' fields hold blanks and bytes above a blank only.
    for (std::size_t i = kNameField; i < width; ++i) bad |= (p[i] != ' ') & (p[i] <= kLastBlank);
    std::size_t at = kNameField;
    for (const std::size_t f : fields) {
      const std::size_t fieldEnd = at + f;
      // Blanks, then the number up to the field's end: no blank after a byte of it.
      for (std::size_t i = at + 1; i < fieldEnd; ++i) bad |= (p[i - 1] > kLastBlank) & (p[i] == ' ');
      bad |= p[fieldEnd - 1] <= kLastBlank;
      // The next field starts with a blank, or the number would run on into it.
      if (fieldEnd != width) bad |= p[fieldEnd] != ' ';
      at = fieldEnd;
    }
    if (bad) return false;
    p += next;
  }
  return true;
}

// The same for a whole list, its count line first.
inline bool fitsPlainly(std::string_view list) {
  const std::size_t lf = list.find('\n');
  if (lf == std::string_view::npos) return false;
  std::string_view countLine = list.substr(0, lf);
  if (!countLine.empty() && countLine.back() == '\r') countLine.remove_suffix(1);
  const std::optional<PlainWidths> w = plainWidths(countLine);
  return w && plainLinesFit(list.substr(lf + 1), *w);
}

}  // namespace koordel::batch
