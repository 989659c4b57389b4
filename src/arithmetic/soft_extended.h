#pragma once
// A 64-bit-significand binary floating-point type made of integer arithmetic. It holds
// the values of the x87 80-bit extended format (sign, 15-bit exponent, explicit integer
// bit, gradual underflow, infinities, quiet NaNs) and rounds every operation to nearest,
// ties to even, exactly as the x87 unit does in its default extended precision. Numbers
// read and coordinates converted with it are therefore the same doubles on every CPU.
// Products, sums and quotients are worked out in unsigned __int128 (g++ and clang have
// it; MSVC would need a two-word stand-in).
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace koordel {

namespace extended_detail {

// A decimal text of at most 19 digits, optionally signed, with at most one ".": the
// digits as one whole number (exact in 64 bits) and how many of them follow the point.
struct DecimalText {
  bool negative = false;
  std::uint64_t whole = 0;
  int fractionDigits = 0;
};

constexpr DecimalText splitDecimal(std::string_view text) {
  DecimalText d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  int digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9' && digits < 19) {
      d.whole = d.whole * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
      if (point) ++d.fractionDigits;
    } else {
      throw std::invalid_argument("a decimal constant takes at most 19 digits and one point");
    }
  }
  if (digits == 0) throw std::invalid_argument("a decimal constant needs a digit");
  return d;
}

}  // namespace extended_detail

class SoftExtended {
 public:
  constexpr SoftExtended() = default;

  static constexpr SoftExtended of(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const std::uint16_t sign = signBit((bits >> 63) != 0);
    const auto e = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (e == 0x7FF) return fraction == 0 ? infinity(sign) : nan(sign, kTop | kQuiet | (fraction << 11));
    if (e == 0) {
      if (fraction == 0) return SoftExtended(sign, 0);
      // A subnormal double is a normal extended value.
      const int shift = std::countl_zero(fraction);
      return SoftExtended(packed(sign, kDoubleShift + 12 - shift), fraction << shift);
    }
    return SoftExtended(packed(sign, e + kDoubleShift), (fraction | (std::uint64_t{1} << 52)) << 11);
  }

  static constexpr SoftExtended of(std::uint64_t v) {
    if (v == 0) return SoftExtended();
    const int shift = std::countl_zero(v);
    return SoftExtended(static_cast<std::uint16_t>(kBias + 63 - shift), v << shift);
  }

  // The value nearest to a decimal constant of at most 19 digits ("-461274.3717617724"):
  // the digits and the power of ten are both exact, so one rounded division gives it.
  static constexpr SoftExtended decimal(std::string_view text) {
    const extended_detail::DecimalText d = extended_detail::splitDecimal(text);
    SoftExtended scale = of(std::uint64_t{1});
    for (int i = 0; i < d.fractionDigits; ++i) scale = scale * of(std::uint64_t{10});
    const SoftExtended v = of(d.whole) / scale;
    return d.negative ? SoftExtended(v.se_ ^ kSign, v.sig_) : v;
  }

  // 10^n for n >= 0, as the x87 path computes it: exact up to 10^27, the nearest value
  // (but for the listed last-place differences of that path) up to 10^4932, infinity
  // beyond.
  static SoftExtended pow10(int n);

  friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
    // The common case inline: normal operands less than a significand's width apart,
    // so that nothing shifts out of the 127 bits and the sum is exact before rounding.
    const int ea = a.exponent();
    const int eb = b.exponent();
    if (isNormal(ea) && isNormal(eb)) {
      const bool aFirst = ea > eb || (ea == eb && a.sig_ >= b.sig_);
      const SoftExtended x = aFirst ? a : b;
      const SoftExtended y = aFirst ? b : a;
      const int apart = aFirst ? ea - eb : eb - ea;
      if (apart < 64) {
        const U128 larger = U128{x.sig_} << 63;
        const U128 smaller = (U128{y.sig_} << 63) >> apart;
        const int e = x.exponent() + 1;
        if (x.negative() == y.negative()) return round(x.negative(), e, larger + smaller);
        // An exact cancellation is +0 when rounding to nearest.
        if (larger == smaller) return SoftExtended();
        return round(x.negative(), e, larger - smaller);
      }
    }
    return sum(a, b);
  }

  friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
    // The common case inline: normal operands and a normal product, whose 128 bits have
    // their top bit at 127 or 126.
    const int ea = a.exponent();
    const int eb = b.exponent();
    if (isNormal(ea) && isNormal(eb)) {
      const U128 m = U128{a.sig_} * b.sig_;
      auto sig = static_cast<std::uint64_t>(m >> 64);
      auto rest = static_cast<std::uint64_t>(m);
      // One bit left when the top bit is clear, without a branch that data decides.
      const auto shift = static_cast<int>(~sig >> 63);
      sig = (sig << shift) | ((rest >> 63) & static_cast<std::uint64_t>(shift));
      rest <<= shift;
      const int e = ea + eb - kBias + 1 - shift;
      if (isNormal(e)) {
        sig += roundsUp(sig, rest);
        int rounded = e;
        if (sig == 0) {  // carried out of the top bit
          sig = kTop;
          ++rounded;
        }
        if (rounded < kMaxExponent) return SoftExtended(packed(signBit(a.negative() != b.negative()), rounded), sig);
      }
    }
    return product(a, b);
  }

  friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
    const std::uint16_t sign = signBit(a.negative() != b.negative());
    if (a.isSpecial() || b.isSpecial()) {
      if (a.isNaN() || b.isNaN()) return propagate(a, b);
      if (a.isSpecial() && b.isSpecial()) return defaultNaN();
      return a.isSpecial() ? infinity(sign) : SoftExtended(sign, 0);
    }
    if (b.isZero()) return a.isZero() ? defaultNaN() : infinity(sign);
    if (a.isZero()) return SoftExtended(sign, 0);
    const Unpacked x = a.unpack();
    const Unpacked y = b.unpack();
    // 64 or 65 quotient bits; the remainder gives the bit below them and whether
    // anything is left after that, which is all rounding needs.
    const U128 dividend = U128{x.significand} << 64;
    const U128 quotient = dividend / y.significand;
    const auto remainder = static_cast<std::uint64_t>(dividend - quotient * y.significand);
    const U128 twice = U128{remainder} << 1;
    U128 m = quotient << 2;
    if (twice >= y.significand) {
      m |= twice != y.significand ? 3 : 2;
    } else if (remainder != 0) {
      m |= 1;
    }
    return round(sign != 0, x.exponent - y.exponent + kBias + 61, m);
  }

  // Equal values; the two zeros are equal, a NaN equals nothing.
  friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
    if (a.isNaN() || b.isNaN()) return false;
    if (a.isZero() && b.isZero()) return true;
    return a.se_ == b.se_ && a.sig_ == b.sig_;
  }

  // Rounded to the nearest double, subnormal doubles and overflow to infinity included.
  constexpr double toDouble() const {
    const std::uint64_t sign = negative() ? std::uint64_t{1} << 63 : 0;
    constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
    constexpr std::uint64_t kDoubleInfinity = std::uint64_t{0x7FF} << 52;
    if (isSpecial()) {
      // A NaN keeps the top of its payload and is quiet.
      const std::uint64_t payload = isNaN() ? ((sig_ >> 11) & kFraction) | (std::uint64_t{1} << 51) : 0;
      return std::bit_cast<double>(sign | kDoubleInfinity | payload);
    }
    if (isZero()) return std::bit_cast<double>(sign);
    const Unpacked u = unpack();
    int e = u.exponent - kDoubleShift;
    if (e >= 1) {
      std::uint64_t kept = u.significand >> 11;
      kept += roundsUp(kept, u.significand << 53);
      if (kept == std::uint64_t{1} << 53) {
        kept >>= 1;
        ++e;
      }
      if (e >= 0x7FF) return std::bit_cast<double>(sign | kDoubleInfinity);
      return std::bit_cast<double>(sign | (static_cast<std::uint64_t>(e) << 52) | (kept & kFraction));
    }
    // A subnormal double: the last place is 2^-1074 whatever the exponent. A carry into
    // bit 52 makes the smallest normal double, which the same bits spell.
    const int shift = 12 - e;
    if (shift > 64) return std::bit_cast<double>(sign);
    const std::uint64_t kept = shift == 64 ? 0 : u.significand >> shift;
    const std::uint64_t rest = shift == 64 ? u.significand : u.significand & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool up = rest > half || (rest == half && (kept & 1));
    return std::bit_cast<double>(sign | (kept + (up ? 1 : 0)));
  }

  // The x87 encoding: sign and biased exponent in 16 bits, the 64-bit significand with
  // its integer bit. fromBits takes canonical encodings only (no pseudo-denormals,
  // unnormals or pseudo-infinities, which no operation makes).
  static constexpr SoftExtended fromBits(std::uint16_t signExponent, std::uint64_t significand) {
    return SoftExtended(signExponent, significand);
  }
  constexpr std::uint16_t signExponent() const { return se_; }
  constexpr std::uint64_t significand() const { return sig_; }

 private:
  using U128 = unsigned __int128;
  static constexpr std::uint16_t kSign = 0x8000;
  static constexpr int kBias = 16383;
  static constexpr int kMaxExponent = 0x7FFF;  // infinities and NaNs
  // Biased extended exponent minus biased double exponent.
  static constexpr int kDoubleShift = kBias - 1023;
  static constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kQuiet = std::uint64_t{1} << 62;

  // A finite non-zero value: significand with its top bit set, exponent biased, below 1
  // for the subnormals.
  struct Unpacked {
    bool negative;
    int exponent;
    std::uint64_t significand;
  };

  constexpr SoftExtended(std::uint16_t signExponent, std::uint64_t significand)
      : sig_(significand), se_(signExponent) {}

  static constexpr std::uint16_t signBit(bool negative) { return negative ? kSign : std::uint16_t{0}; }
  static constexpr std::uint16_t packed(std::uint16_t sign, int exponent) {
    return static_cast<std::uint16_t>(sign | exponent);
  }
  static constexpr SoftExtended infinity(std::uint16_t sign) { return SoftExtended(packed(sign, kMaxExponent), kTop); }
  static constexpr SoftExtended nan(std::uint16_t sign, std::uint64_t payload) {
    return SoftExtended(packed(sign, kMaxExponent), payload);
  }
  // What the x87 unit gives for an invalid operation (0 * inf, inf - inf, 0 / 0 ...).
  static constexpr SoftExtended defaultNaN() { return nan(kSign, kTop | kQuiet); }

  // With two NaNs the x87 unit keeps the one with the larger significand, the positive
  // one of two alike; the result is always quiet.
  static constexpr SoftExtended propagate(SoftExtended a, SoftExtended b) {
    SoftExtended r = b;
    if (a.isNaN() && b.isNaN()) {
      if (a.sig_ > b.sig_ || (a.sig_ == b.sig_ && !a.negative())) r = a;
    } else if (a.isNaN()) {
      r = a;
    }
    r.sig_ |= kQuiet;
    return r;
  }

  static constexpr bool isNormal(int exponent) { return exponent >= 1 && exponent < kMaxExponent; }

  // 1 when the significand rounds up: the rest is more than a half, or a half and the
  // significand odd.
  static constexpr std::uint64_t roundsUp(std::uint64_t sig, std::uint64_t rest) {
    return static_cast<std::uint64_t>(rest > kTop) | (static_cast<std::uint64_t>(rest == kTop) & sig & 1);
  }

  // Every other sum and product, out of line so that the operators stay small.
  [[gnu::noinline]] static constexpr SoftExtended sum(SoftExtended a, SoftExtended b) {
    if (a.isSpecial() || b.isSpecial()) {
      if (a.isNaN() || b.isNaN()) return propagate(a, b);
      if (a.isSpecial() && b.isSpecial()) return a.negative() == b.negative() ? a : defaultNaN();
      return a.isSpecial() ? a : b;
    }
    if (b.isZero()) return a.isZero() ? SoftExtended(signBit(a.negative() && b.negative()), 0) : a;
    if (a.isZero()) return b;
    Unpacked x = a.unpack();
    Unpacked y = b.unpack();
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
      const Unpacked t = x;
      x = y;
      y = t;
    }
    // Both significands 63 bits up: the larger has room for its carry and the smaller
    // keeps 63 bits below the last place, then one sticky bit for what shifts out.
    const U128 larger = U128{x.significand} << 63;
    U128 smaller = U128{y.significand} << 63;
    const int apart = x.exponent - y.exponent;
    if (apart >= 127) {
      smaller = 1;
    } else if (apart > 0) {
      smaller = (smaller >> apart) | U128{(smaller & ((U128{1} << apart) - 1)) != 0};
    }
    if (x.negative == y.negative) return round(x.negative, x.exponent + 1, larger + smaller);
    if (larger == smaller) return SoftExtended();
    return round(x.negative, x.exponent + 1, larger - smaller);
  }

  [[gnu::noinline]] static constexpr SoftExtended product(SoftExtended a, SoftExtended b) {
    const std::uint16_t sign = signBit(a.negative() != b.negative());
    if (a.isSpecial() || b.isSpecial()) {
      if (a.isNaN() || b.isNaN()) return propagate(a, b);
      if (a.isZero() || b.isZero()) return defaultNaN();
      return infinity(sign);
    }
    if (a.isZero() || b.isZero()) return SoftExtended(sign, 0);
    const Unpacked x = a.unpack();
    const Unpacked y = b.unpack();
    return round(sign != 0, x.exponent + y.exponent - kBias + 1, U128{x.significand} * y.significand);
  }

  constexpr bool negative() const { return (se_ & kSign) != 0; }
  constexpr int exponent() const { return se_ & kMaxExponent; }
  constexpr bool isSpecial() const { return exponent() == kMaxExponent; }
  constexpr bool isNaN() const { return isSpecial() && sig_ != kTop; }
  constexpr bool isZero() const { return sig_ == 0; }

  constexpr Unpacked unpack() const {
    int e = exponent();
    std::uint64_t s = sig_;
    if (e == 0) {
      const int shift = std::countl_zero(s);
      s <<= shift;
      e = 1 - shift;
    }
    return {negative(), e, s};
  }

  static constexpr int leadingZeros(U128 m) {
    const auto high = static_cast<std::uint64_t>(m >> 64);
    return high ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(m));
  }

  // m * 2^(exponent - bias - 127), m non-zero, its lowest bit sticky for anything
  // below it, rounded to 64 bits, into the subnormals or to infinity where needed.
  static constexpr SoftExtended round(bool negative, int exponent, U128 m) {
    const int shift = leadingZeros(m);
    m <<= shift;
    exponent -= shift;
    if (exponent <= 0) {
      const int right = 1 - exponent;
      m = right >= 128 ? U128{1} : (m >> right) | U128{(m & ((U128{1} << right) - 1)) != 0};
      exponent = 0;
    }
    auto sig = static_cast<std::uint64_t>(m >> 64);
    const std::uint64_t up = roundsUp(sig, static_cast<std::uint64_t>(m));
    sig += up;
    if (up && sig == 0) {
      sig = kTop;
      ++exponent;
    }
    // Rounding up a subnormal into the top bit makes the smallest normal value.
    if (exponent == 0 && (sig & kTop)) exponent = 1;
    const std::uint16_t sign = signBit(negative);
    if (exponent >= kMaxExponent) return infinity(sign);
    return SoftExtended(packed(sign, exponent), sig);
  }

  std::uint64_t sig_ = 0;
  std::uint16_t se_ = 0;
};

}  // namespace koordel
