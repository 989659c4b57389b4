#include "formats/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "arithmetic/extended.h"

namespace koordel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
int digitOf(char c) { return c - '0'; }

// whole / 10^k for whole < 2^53 and k <= 22, where both are exact doubles, when the
// one correctly rounded division gives the same double as the extended-precision
// quotient rounded to a double. The two differ only when the extended quotient lands
// exactly on a midpoint between two doubles, so a quotient that is clearly away from
// every midpoint is taken; the rest (about one in 500) goes the extended way.
std::optional<double> quotientIfSure(std::uint64_t whole, long k) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (k > 22) return std::nullopt;
  const double m = static_cast<double>(whole);
  if (k == 0 || whole == 0) return m;
  const double p = kPowers[k];
  const double q = m / p;
  std::uint64_t bits;
  std::memcpy(&bits, &q, sizeof bits);
  const auto biased = static_cast<int>(bits >> 52);
  // A power of two has a narrower step below it; tiny values are left to the long way.
  if ((bits & ((std::uint64_t{1} << 52) - 1)) == 0 || biased <= 53) return std::nullopt;
  const std::uint64_t ulpBits = static_cast<std::uint64_t>(biased - 52) << 52;
  double ulp;
  std::memcpy(&ulp, &ulpBits, sizeof ulp);
  // m - q p is exact for a correctly rounded quotient; its size says how far the exact
  // quotient lies from q, and so from the midpoint on its side.
  const double r = std::fma(-q, p, m);
  const double toMidpoint = 0.5 * ulp - std::fabs(r) / p;
  if (toMidpoint > ulp * 0x1p-9) return q;
  return std::nullopt;
}

NumberRead failed(NumberError why, std::size_t at) { return NumberRead{0.0, why, at}; }

NumberRead parse(std::string_view s, bool shortcut) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i == s.size()) return failed(NumberError::NothingLeft, i);
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';

  // The digits are one whole number. Up to 19 significant digits it is exact in 64
  // bits, and so in the extended type; only longer runs are summed in extended
  // precision digit by digit.
  std::uint64_t whole = 0;
  int significant = 0;
  int digits = 0;
  long fractionDigits = 0;
  const std::size_t digitsStart = i;
  const auto take = [&](char c) {
    if (significant || c != '0') ++significant;
    whole = whole * 10 + static_cast<std::uint64_t>(digitOf(c));
  };
  for (; i < s.size() && isDigit(s[i]); ++i, ++digits) take(s[i]);
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && isDigit(s[i]); ++i, ++digits, ++fractionDigits) take(s[i]);
  }
  const std::size_t digitsEnd = i;
  if (digits == 0) return failed(NumberError::NoDigits, i);

  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    int exponentDigits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i, ++exponentDigits) {
      // Far past the range of any double; clamping keeps the sum from overflowing.
      if (exponent < 100000) exponent = exponent * 10 + digitOf(s[i]);
    }
    if (exponentDigits == 0) return failed(NumberError::NoDigits, i);
    if (negativeExponent) exponent = -exponent;
  }
  if (i != s.size()) return failed(NumberError::BadCharacter, i);

  if (shortcut && significant <= 15 && exponent == 0) {
    if (const auto quick = quotientIfSure(whole, fractionDigits)) return {negative ? -*quick : *quick, NumberError::None, i};
  }
  Extended mantissa = Extended::of(whole);
  if (significant > 19) {
    const Extended ten = Extended::of(std::uint64_t{10});
    mantissa = Extended();
    for (std::size_t k = digitsStart; k < digitsEnd; ++k)
      if (s[k] != '.') mantissa = mantissa * ten + Extended::of(static_cast<std::uint64_t>(digitOf(s[k])));
  }
  Extended value = mantissa;
  const long scale = exponent - fractionDigits;
  if (!(mantissa == Extended()) && scale != 0) {
    const auto power = Extended::pow10(static_cast<int>(scale > 0 ? scale : -scale));
    value = scale > 0 ? mantissa * power : mantissa / power;
  }
  const double result = value.toDouble();
  if (std::isinf(result)) return failed(NumberError::OutOfRange, i);
  return {negative ? -result : result, NumberError::None, i};
}

std::optional<double> valueOf(const NumberRead& r) {
  if (r.error != NumberError::None) return std::nullopt;
  return r.value;
}

}  // namespace

NumberRead readNumberToken(std::string_view s) { return parse(s, true); }

std::optional<double> parseNumber(std::string_view s) { return valueOf(parse(s, true)); }

namespace detail {
std::optional<double> parseNumberExtended(std::string_view s) { return valueOf(parse(s, false)); }
}  // namespace detail

WholeNumberRead readWholeNumberToken(std::string_view s) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i == s.size()) return {0, NumberError::NothingLeft, i};
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  const std::size_t digitsStart = i;
  std::int64_t value = 0;
  bool tooLarge = false;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    // Once past 32 bits the value stays there, however many digits follow.
    if (!tooLarge) value = value * 10 + digitOf(s[i]);
    tooLarge = tooLarge || value > kMost + (negative ? 1 : 0);
  }
  if (i == digitsStart) return {0, NumberError::NoDigits, i};
  if (i != s.size()) return {0, NumberError::BadCharacter, i};
  if (tooLarge) return {0, NumberError::OutOfRange, i};
  return {static_cast<std::int32_t>(negative ? -value : value), NumberError::None, i};
}

std::optional<std::int32_t> parseWholeNumber(std::string_view s) {
  const WholeNumberRead r = readWholeNumberToken(s);
  if (r.error != NumberError::None) return std::nullopt;
  return r.value;
}

namespace {

const char* nonFinite(double v) {
  if (std::isnan(v)) return "Nan";
  return std::signbit(v) ? "-Inf" : "+Inf";
}

// The exact decimal expansion of a non-negative double with `places` decimals
// (glibc prints doubles exactly).
std::string exactDecimal(double a, int places) {
  std::string buf(static_cast<std::size_t>(places) + 400, '\0');
  const int n = std::snprintf(buf.data(), buf.size(), "%.*f", places, a);
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

}  // namespace

namespace detail {

std::string fixed3Exact(double v) {
  if (!std::isfinite(v)) return nonFinite(v);
  const double a = std::fabs(v);
  constexpr int kPlaces = 1200;  // more than the longest exact expansion of any double

  std::string whole = exactDecimal(a, kPlaces);
  const auto dot = whole.find('.');
  std::string intPart = whole.substr(0, dot);
  std::string frac = whole.substr(dot + 1);

  // The fractional part raised by its 2^-52 part; both are exact doubles.
  const double f = a - std::floor(a);
  const std::string nudge = exactDecimal(std::ldexp(f, -52), kPlaces).substr(2);
  int carry = 0;
  for (std::size_t i = frac.size(); i-- > 0;) {
    const int d = digitOf(frac[i]) + digitOf(nudge[i]) + carry;
    frac[i] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  std::string digits = intPart + frac;  // all digits, the point after intPart.size()
  std::size_t pointAt = intPart.size();
  for (std::size_t i = pointAt; carry && i-- > 0;) {
    const int d = digitOf(digits[i]) + carry;
    digits[i] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  if (carry) {
    digits.insert(digits.begin(), '1');
    ++pointAt;
  }

  // Keep 3 decimals, or fewer where 15 significant digits end before them.
  const auto firstNonZero = digits.find_first_not_of('0');
  std::size_t keep = pointAt + 3;
  if (firstNonZero != std::string::npos && firstNonZero + 15 < keep) keep = firstNonZero + 15;
  const bool up = digits[keep] >= '5';
  for (std::size_t i = keep; i < digits.size(); ++i) digits[i] = '0';
  if (up) {
    std::size_t i = keep;
    while (i-- > 0) {
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
    }
    if (i == static_cast<std::size_t>(-1)) {
      digits.insert(digits.begin(), '1');
      ++pointAt;
    }
  }
  std::string integer = digits.substr(0, pointAt);
  const auto lead = integer.find_first_not_of('0');
  integer = lead == std::string::npos ? "0" : integer.substr(lead);
  std::string out = std::signbit(v) ? "-" : "";
  out += integer;
  out += '.';
  out += digits.substr(pointAt, 3);
  return out;
}

}  // namespace detail

namespace {

// Writes `n` in decimal at `p`; returns the end.
char* putUnsigned(char* p, std::uint64_t n) {
  char buf[24];
  char* q = buf + sizeof buf;
  do {
    *--q = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (q != buf + sizeof buf) *p++ = *q++;
  return p;
}

// Fast form of the rule for magnitudes below 10^12, where 15 significant digits always
// reach the third decimal. The double is m * 2^-k; the test for rounding up,
// remainder + nudge >= 1/2 in units of the last place, is done exactly in 128 bits.
// Writes into `p` (at least 18 bytes) and returns the end.
char* putFixedBelow1e12(char* p, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  if (bits >> 63) *p++ = '-';
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  // |v| = m * 2^-k; subnormals have no hidden bit.
  const std::uint64_t m = biased ? fraction | (std::uint64_t{1} << 52) : fraction;
  const int k = biased ? 1075 - biased : 1074;
  const bool zero = m == 0;
  std::uint64_t integer = 0;
  unsigned thousandths = 0;
  if (zero) {
  } else if (k <= 0) {
    integer = m << -k;
  } else if (k < 64) {
    using U128 = unsigned __int128;
    integer = m >> k;
    const std::uint64_t f = m & ((std::uint64_t{1} << k) - 1);
    const U128 scaled = static_cast<U128>(f) * 1000u;
    thousandths = static_cast<unsigned>(scaled >> k);
    const U128 remainder = scaled & ((static_cast<U128>(1) << k) - 1);
    if ((remainder << 52) + scaled >= (static_cast<U128>(1) << (k + 51))) {
      if (++thousandths == 1000) {
        thousandths = 0;
        ++integer;
      }
    }
  }
  // k >= 64: below 2^-11, which no nudge lifts to a half of the last place.
  p = putUnsigned(p, integer);
  *p++ = '.';
  *p++ = static_cast<char>('0' + thousandths / 100);
  *p++ = static_cast<char>('0' + thousandths / 10 % 10);
  *p++ = static_cast<char>('0' + thousandths % 10);
  return p;
}

}  // namespace

Fixed3::Fixed3(double v) {
  if (std::isfinite(v) && std::fabs(v) < 1e12)
    size_ = static_cast<std::size_t>(putFixedBelow1e12(small_, v) - small_);
  else
    wide_ = detail::fixed3Exact(v);
}

std::string fixed3(double v) { return std::string(Fixed3(v).text()); }

void appendText(std::string& out, std::string_view text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  out.append(text);
}

void appendFixed(std::string& out, double v, int width) { appendText(out, Fixed3(v).text(), width); }

}  // namespace koordel
