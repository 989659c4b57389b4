#pragma once
// Number tokens of the point lists and fixed-point number text. Locale-free.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/failure.h"

namespace koordel {

// What reading a token came to, in the manner of std::from_chars: the value, or why it
// did not read and where reading stopped.
struct NumberRead {
  double value = 0.0;
  NumberError error = NumberError::None;
  // Offset of the first byte that does not belong; the token's size when every byte
  // belongs (also for a value out of range).
  std::size_t stoppedAt = 0;
};

// A number token: optional blanks or tabs, optional sign, digits with an optional "."
// (at least one digit in all), optional exponent "E"/"e" with optional sign and at
// least one digit. The digits are taken as one whole number in extended precision,
// scaled by the power of ten, then rounded to a double. OutOfRange when the value does
// not fit a double; NothingLeft for a token without a byte besides blanks.
NumberRead readNumberToken(std::string_view token);
// The value of a token that reads, nullopt for one that does not.
std::optional<double> parseNumber(std::string_view token);

struct WholeNumberRead {
  std::int32_t value = 0;
  NumberError error = NumberError::None;
  std::size_t stoppedAt = 0;  // as in NumberRead
};

// A whole number token: optional blanks or tabs, optional sign and decimal digits, within
// 32 bits (OutOfRange beyond them).
WholeNumberRead readWholeNumberToken(std::string_view token);
std::optional<std::int32_t> parseWholeNumber(std::string_view token);

// `v` with 3 decimals: sign from the sign bit, halves away from zero after the
// fractional part is raised by its 2^-52 part, at most 15 significant digits.
std::string fixed3(double v);

// The text of fixed3(v), made without an allocation for magnitudes below 10^12: what
// every writer right-aligns in a number's column, so that a writer handed the text of a
// number it read (a token of 3 decimals) writes the same bytes as one handed its value.
class Fixed3 {
 public:
  explicit Fixed3(double v);
  std::string_view text() const { return wide_.empty() ? std::string_view(small_, size_) : std::string_view(wide_); }

 private:
  char small_[24];
  std::size_t size_ = 0;
  std::string wide_;  // a value beyond 10^12, or no number at all
};

// fixed3(v) right-aligned in `width` columns, or in full when longer.
void appendFixed(std::string& out, double v, int width);
// `text` right-aligned in `width` columns, or in full when longer.
void appendText(std::string& out, std::string_view text, int width);

namespace detail {
// The same rule worked out on the exact decimal expansion; slow, for wide values and tests.
std::string fixed3Exact(double v);
// parseNumber without its shortcut for short tokens: every value by extended precision.
std::optional<double> parseNumberExtended(std::string_view token);
}

}  // namespace koordel
