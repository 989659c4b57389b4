#pragma once
// Number tokens of the point lists and fixed-point number text. Locale-free.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace koordel {

// A number token: optional sign, digits with an optional "." (at least one digit in
// all), optional exponent "E"/"e" with optional sign and at least one digit. The digits
// are taken as one whole number in extended precision, scaled by the power of ten, then
// rounded to a double. nullopt when the token is not such a number or the value does not
// fit a double.
std::optional<double> parseNumber(std::string_view token);

// A whole number token: optional sign and decimal digits, within 32 bits.
std::optional<std::int32_t> parseWholeNumber(std::string_view token);

// `v` with 3 decimals: sign from the sign bit, halves away from zero after the
// fractional part is raised by its 2^-52 part, at most 15 significant digits.
std::string fixed3(double v);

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
