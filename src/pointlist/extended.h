#pragma once
// Arithmetic with a 64-bit significand, every operation rounded to nearest (ties to even).
// Number reading and the coordinate transforms are defined in this precision; on x86-64
// with g++ it is the x87 extended type. A platform without it supplies this one class.
#include <cfloat>
#include <cstdint>

namespace koordel {

static_assert(LDBL_MANT_DIG == 64, "Extended needs a 64-bit significand long double");

class Extended {
 public:
  constexpr Extended() = default;
  constexpr explicit Extended(long double v) : v_(v) {}
  static constexpr Extended of(double v) { return Extended(static_cast<long double>(v)); }
  static constexpr Extended of(std::uint64_t v) { return Extended(static_cast<long double>(v)); }

  // 10^n for n >= 0; exact up to 10^27, overflows to infinity past the range.
  static Extended pow10(int n);

  friend Extended operator+(Extended a, Extended b) { return Extended(a.v_ + b.v_); }
  friend Extended operator*(Extended a, Extended b) { return Extended(a.v_ * b.v_); }
  friend Extended operator/(Extended a, Extended b) { return Extended(a.v_ / b.v_); }
  friend bool operator==(Extended a, Extended b) { return a.v_ == b.v_; }

  // Rounded to the nearest double.
  double toDouble() const { return static_cast<double>(v_); }

 private:
  long double v_ = 0.0L;
};

}  // namespace koordel
