#pragma once
// Arithmetic with a 64-bit significand, every operation rounded to nearest (ties to even).
// Number reading and the coordinate transforms are defined in this precision; on x86-64
// with g++ it is the x87 extended type. Where long double is something else (aarch64,
// MSVC), or when built with KOORDEL_SOFT_EXTENDED, the software type of the same values
// and roundings stands in, so that every platform gives the same doubles.
//
// Both have: Extended(), of(double), of(uint64_t), decimal(text), pow10(n), +, *, /,
// ==, toDouble().
#include <cfloat>
#include <cstdint>
#include <string_view>

#include "arithmetic/soft_extended.h"

namespace koordel {

#if LDBL_MANT_DIG == 64

class X87Extended {
 public:
  constexpr X87Extended() = default;
  constexpr explicit X87Extended(long double v) : v_(v) {}
  static constexpr X87Extended of(double v) { return X87Extended(static_cast<long double>(v)); }
  static constexpr X87Extended of(std::uint64_t v) { return X87Extended(static_cast<long double>(v)); }

  // The value nearest to a decimal constant of at most 19 digits, as a long double
  // literal would be, but spelled the same for every platform.
  static constexpr X87Extended decimal(std::string_view text) {
    const extended_detail::DecimalText d = extended_detail::splitDecimal(text);
    long double scale = 1.0L;
    for (int i = 0; i < d.fractionDigits; ++i) scale *= 10.0L;
    const long double v = static_cast<long double>(d.whole) / scale;
    return X87Extended(d.negative ? -v : v);
  }

  // 10^n for n >= 0; exact up to 10^27, overflows to infinity past the range.
  static X87Extended pow10(int n);

  friend X87Extended operator+(X87Extended a, X87Extended b) { return X87Extended(a.v_ + b.v_); }
  friend X87Extended operator*(X87Extended a, X87Extended b) { return X87Extended(a.v_ * b.v_); }
  friend X87Extended operator/(X87Extended a, X87Extended b) { return X87Extended(a.v_ / b.v_); }
  friend bool operator==(X87Extended a, X87Extended b) { return a.v_ == b.v_; }

  // Rounded to the nearest double.
  double toDouble() const { return static_cast<double>(v_); }
  constexpr long double value() const { return v_; }

 private:
  long double v_ = 0.0L;
};

#endif

#if defined(KOORDEL_SOFT_EXTENDED) || LDBL_MANT_DIG != 64
using Extended = SoftExtended;
#else
using Extended = X87Extended;
#endif

}  // namespace koordel
