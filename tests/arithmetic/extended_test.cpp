/*
 * Checks an extended-precision number type against hand-worked results, running the same typed
 * tests on one implementation or two, as the platform allows. Table rows give operands and results
 * as integer significands and binary exponents, which make() turns into values of the type under
 * test by multiplying with powers of two. The arithmetic tables then go through checkTable() and
 * the type's own ==, while conversions to double are compared bit by bit. Because make() itself
 * relies on of() and multiplication, a fault in either can show up as failures in the tables for
 * other operations.
 */
#include "arithmetic/extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace koordel {
namespace {

// Every row holds for any type with a 64-bit significand rounded to nearest, ties to even:
// the software type everywhere, and the x87 one where it exists.
#if LDBL_MANT_DIG == 64
using Kinds = testing::Types<SoftExtended, X87Extended>;
#else
using Kinds = testing::Types<SoftExtended>;
#endif

// (-1)^negative * significand * 2^exponent, exactly.
struct Value {
  // Need not be normalised: {1, 64} and {kTop, 1} are the same number, so a row can use whichever
  // form reads best.
  std::uint64_t significand;
  int exponent;
  bool negative = false;
};

// The significand fits in 64 bits, so of() starts from it exactly. An exponent of 16320 takes 16
// factors of 2^1000 and a last one of 2^320, since 2^16320 itself is beyond a double. The sign
// comes last, by a product with -1, which also turns a zero significand into -0.
template <class T>
T make(Value v) {
  // In steps that are each a double power of two; every product but the last is exact,
  // and so is the last for a value that the type holds.
  T m = T::of(v.significand);
  int e = v.exponent;
  for (; e > 1000; e -= 1000) m = m * T::of(0x1p1000);
  for (; e < -1000; e += 1000) m = m * T::of(0x1p-1000);
  m = m * T::of(std::ldexp(1.0, e));
  return v.negative ? m * T::of(-1.0) : m;
}

// Tells -0.0 from 0.0, which == on doubles does not.
std::uint64_t bitsOf(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// The smallest significand with its top bit set: at exponent 0 the last place is worth exactly 1,
// so {1, -1} is half a step.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
// 2^64 - 1, the largest significand; one more step carries into the next power of two.
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

struct OperationCase {
  // The behaviour the row protects, printed when it fails.
  const char* guards;
  Value a;
  Value b;
  Value result;
};

template <class T>
class ExtendedArithmetic : public testing::Test {};
TYPED_TEST_SUITE(ExtendedArithmetic, Kinds);

// Compares with ==, under which zeros of either sign are equal and a NaN never matches, so a row
// can't pin down the sign of a zero or expect a NaN. The printed value is rounded to double: two
// results that differ only in their last bits can print alike.
template <class T, class Op>
void checkTable(const OperationCase* rows, std::size_t n, Op op) {
  for (std::size_t i = 0; i < n; ++i) {
    const OperationCase& c = rows[i];
    const T got = op(make<T>(c.a), make<T>(c.b));
    EXPECT_TRUE(got == make<T>(c.result)) << c.guards << ": got " << std::hexfloat << got.toDouble();
  }
}

TYPED_TEST(ExtendedArithmetic, SumsRoundToNearestTiesToEven) {
  // In the first row 2^64 - 1/2 lies midway between 2^64 - 1, whose significand is odd, and 2^64,
  // so it goes up. In the last, the larger operand's last place is worth 2^200 and the smaller is
  // 2^199 + 2^136, just over half of it, so the operand can't be dropped for being far away.
  static const OperationCase kRows[] = {
      {"a carry out of the top bit ties to the even power of two", {kAllOnes, 0}, {1, -1}, {1, 64}},
      {"a half below the last place ties down to even", {kTop, 0}, {1, -1}, {kTop, 0}},
      {"a half above an odd last place ties up to even", {kTop + 1, 0}, {1, -1}, {kTop + 2, 0}},
      {"a bit far below the half makes it round up", {kTop, 0}, {(std::uint64_t{1} << 61) + 1, -62}, {kTop + 1, 0}},
      {"a difference that borrows rounds to nearest", {1, 64}, {(std::uint64_t{1} << 59) + 1, -60, true},
       {kAllOnes, 0}},
      {"cancellation is exact", {kTop + 1, -63}, {1, 0, true}, {1, -63}},
      {"the smaller operand first, same exponent", {kTop, 0}, {kTop + 2, 0, true}, {2, 0, true}},
      {"negative values tie to even too", {kTop + 1, 0, true}, {1, -1, true}, {kTop + 2, 0, true}},
      {"operands far apart leave the larger", {kTop, 0}, {kAllOnes, -200}, {kTop, 0}},
      {"far apart but just over a half", {kTop, 200}, {kTop + 1, 136}, {kTop + 1, 200}},
  };
  checkTable<TypeParam>(kRows, std::size(kRows), [](TypeParam a, TypeParam b) { return a + b; });
}

TYPED_TEST(ExtendedArithmetic, ProductsRoundToNearestTiesToEven) {
  constexpr std::uint64_t k32 = std::uint64_t{1} << 32;
  // First row: (2^32 + 1)^2 = 2^64 + 2^33 + 1 needs 65 bits, and the odd last one is a tie, which
  // falls to 2^64 + 2^33. The subnormal rows count in steps of 2^-16445, the smallest subnormal: 5
  // * 2^-16446 is 2.5 steps and ties down to 2, that is 2^-16444.
  static const OperationCase kRows[] = {
      {"65 bits, odd last: ties to even below", {k32 + 1, 0}, {k32 + 1, 0}, {(k32 >> 1) + 1, 33}},
      {"65 bits, odd last: ties to even above", {k32 + 3, 0}, {k32 + 1, 0}, {kTop + (k32 << 1) + 2, 1}},
      {"rounding up carries into the next power of two", {kTop + 1, 0}, {kTop - 1, 1}, {1, 127}},
      {"signs multiply", {3, 0, true}, {5, -2}, {15, -2, true}},
      {"exact products stay exact", {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, {0xFFFFFFFE00000001, 0}},
      {"a subnormal product ties to even", {5, -10000}, {1, -6446}, {1, -16444}},
      {"a subnormal product rounds up into the smallest normal", {kAllOnes, -10000}, {1, -6446}, {1, -16382}},
      {"below half the smallest subnormal is zero", {kAllOnes, -10000}, {1, -6510, true}, {0, 0, true}},
  };
  checkTable<TypeParam>(kRows, std::size(kRows), [](TypeParam a, TypeParam b) { return a * b; });
}

TYPED_TEST(ExtendedArithmetic, QuotientsRoundToNearest) {
  // No row is a tie, because a quotient of two 64-bit significands can't land exactly midway in
  // the normal range. The last row comes close: the quotient is 1 + 1/(2^64 - 2), barely over half
  // the step of 2^-63 above 1, so it rounds up.
  static const OperationCase kRows[] = {
      {"one third rounds up", {1, 0}, {3, 0}, {0xAAAAAAAAAAAAAAAB, -65}},
      {"two thirds rounds up", {2, 0}, {3, 0}, {0xAAAAAAAAAAAAAAAB, -64}},
      {"one tenth rounds up", {1, 0}, {10, 0}, {0xCCCCCCCCCCCCCCCD, -67}},
      {"a negative quotient", {7, 0, true}, {7, 0}, {1, 0, true}},
      {"an exact quotient", {10, 0}, {4, 0}, {5, -1}},
      {"the largest significand over one less", {kAllOnes, 0}, {kAllOnes - 1, 0}, {kTop + 1, -63}},
  };
  checkTable<TypeParam>(kRows, std::size(kRows), [](TypeParam a, TypeParam b) { return a / b; });
}

TYPED_TEST(ExtendedArithmetic, ZerosAndInfinities) {
  using T = TypeParam;
  // Goes through double because == can't see the sign of a zero.
  const auto sign = [](T v) { return std::signbit(v.toDouble()); };
  EXPECT_FALSE(sign(T::of(3.0) + T::of(-3.0))) << "an exact cancellation is +0";
  EXPECT_FALSE(sign(T::of(-0.0) + T::of(0.0)));
  EXPECT_TRUE(sign(T::of(-0.0) + T::of(-0.0)));
  EXPECT_TRUE(sign(T::of(-0.0) * T::of(2.0)));
  EXPECT_TRUE(T::of(0.0) == T::of(-0.0));
  EXPECT_TRUE(T() == T::of(std::uint64_t{0}));
  EXPECT_EQ((T::of(7.0) / T::of(0.0)).toDouble(), std::numeric_limits<double>::infinity());
  EXPECT_EQ((T::of(-7.0) / T::of(0.0)).toDouble(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ((T::of(7.0) / T::pow10(5000)).toDouble(), 0.0) << "a finite value over infinity";
  // Past the largest finite power of ten, so pow10() gives infinity.
  const T infinity = T::pow10(5000);
  // (2^64 - 1) * 2^16320, with a last place worth 2^16320. Adding 2^16319 is therefore a tie, and
  // the even neighbour would be 2^16384, which is out of range and becomes infinity.
  const T largest = make<T>({kAllOnes, 16320});
  EXPECT_FALSE(largest == infinity);
  EXPECT_TRUE(largest * T::of(2.0) == infinity);
  EXPECT_TRUE(largest + make<T>({1, 16319}) == infinity) << "half a step past the largest value";
  EXPECT_TRUE(largest + make<T>({kAllOnes, 16255}) == largest) << "just under half a step";
  const T nan = T::of(0.0) / T::of(0.0);
  EXPECT_TRUE(std::isnan(nan.toDouble()));
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(std::isnan((T::pow10(5000) + T::of(-1.0) * T::pow10(5000)).toDouble())) << "inf - inf";
}

struct RoundingCase {
  const char* guards;
  Value value;
  double expected;
};

TYPED_TEST(ExtendedArithmetic, ToDoubleRoundsOnceToNearestEven) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // 53 one bits: the largest double is this times 2^971. Shifted left by 11 at exponent 960 it
  // leaves 11 bits below the double's last place, where 0x3FF is one short of the half, 0x400.
  constexpr std::uint64_t kMaxSignificand = (std::uint64_t{1} << 53) - 1;
  static const RoundingCase kRows[] = {
      {"a tie goes down to even", {(std::uint64_t{1} << 53) + 1, 0}, 0x1p53},
      {"a tie goes up to even", {(std::uint64_t{1} << 53) + 3, 0}, 0x1p53 + 4},
      {"a bit below the tie rounds up", {(std::uint64_t{1} << 63) + (std::uint64_t{1} << 10) + 1, -10}, 0x1p53 + 2},
      {"negative ties too", {(std::uint64_t{1} << 53) + 1, 0, true}, -0x1p53},
      {"every uint64 up to 2^64 - 1 rounds", {kAllOnes, 0}, 0x1p64},
      {"just under half a step past the largest double", {(kMaxSignificand << 11) | 0x3FF, 960}, kMax},
      {"half a step past the largest double overflows", {(kMaxSignificand << 1) | 1, 970}, kInf},
      {"negative overflow", {(kMaxSignificand << 1) | 1, 970, true}, -kInf},
      {"well past the largest double", {3, 1023}, kInf},
      {"half the smallest subnormal ties to zero", {1, -1075}, 0.0},
      {"just over half the smallest subnormal", {(std::uint64_t{1} << 40) + 1, -1115}, 0x1p-1074},
      {"a subnormal tie goes up to even", {3, -1075}, 0x1p-1073},
      {"a subnormal tie goes down to even", {5, -1075}, 0x1p-1073},
      {"rounding up into the smallest normal", {(std::uint64_t{1} << 53) - 1, -1075}, 0x1p-1022},
      {"far below every double", {kAllOnes, -1200, true}, -0.0},
      {"the largest subnormal is exact", {(std::uint64_t{1} << 52) - 1, -1074}, 0x0.fffffffffffffp-1022},
  };
  for (const RoundingCase& c : kRows) {
    const double got = make<TypeParam>(c.value).toDouble();
    // Compared as bits so that the row expecting -0.0 fails on +0.0.
    EXPECT_EQ(bitsOf(got), bitsOf(c.expected)) << c.guards << ": got " << std::hexfloat << got << ", expected "
                                               << c.expected;
  }
}

TYPED_TEST(ExtendedArithmetic, DoublesComeInExactly) {
  using T = TypeParam;
  // Both zeros, both ends of the normal range and of the subnormals, and infinity: a double's 53
  // bits fit in 64, so the round trip must give back the same bits.
  constexpr double kValues[] = {0.0,
                                -0.0,
                                0.1,
                                -116392.604,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                -0x0.fffffffffffffp-1022,
                                std::numeric_limits<double>::infinity()};
  for (const double d : kValues) {
    EXPECT_EQ(bitsOf(T::of(d).toDouble()), bitsOf(d)) << std::hexfloat << d;
  }
  // A subnormal double is normal in extended precision: halving it is still exact.
  EXPECT_TRUE(T::of(0x1p-1074) * T::of(0.5) * T::of(2.0) == T::of(0x1p-1074));
}

TYPED_TEST(ExtendedArithmetic, PowersOfTen) {
  using T = TypeParam;
  // Stays exact through 10^27, because 5^27 is below 2^63 and the factor 2^27 only moves the
  // exponent. 5^28 no longer fits in 64 bits, so the loop stops there and larger powers are
  // checked after rounding to double.
  T exact = T::of(std::uint64_t{1});
  for (int n = 0; n <= 27; ++n) {
    EXPECT_TRUE(T::pow10(n) == exact) << "10^" << n << " is exact";
    exact = exact * T::of(std::uint64_t{10});
  }
  EXPECT_EQ(T::pow10(28).toDouble(), 1e28);
  EXPECT_EQ(T::pow10(308).toDouble(), 1e308);
  EXPECT_EQ(T::pow10(309).toDouble(), std::numeric_limits<double>::infinity());
  EXPECT_EQ((T::of(1.0) / T::pow10(320)).toDouble(), 1e-320) << "a subnormal double";
  // Multiplying by ten leaves infinity unchanged but alters a finite power, so this tells the two
  // apart without a separate test for infinity.
  EXPECT_FALSE(T::pow10(4932) == T::pow10(4932) * T::of(10.0)) << "the largest finite power";
  EXPECT_TRUE(T::pow10(4933) == T::pow10(4933) * T::of(10.0)) << "infinity from here on";
  EXPECT_TRUE(T::pow10(1000000) == T::pow10(4933));
}

struct DecimalCase {
  const char* text;
  // The number's digits with point and sign left out: "-2.5" is 25 with 1 decimal.
  std::uint64_t digits;
  int decimals;
  bool negative;
};

TYPED_TEST(ExtendedArithmetic, DecimalConstantsAreTheNearestValue) {
  using T = TypeParam;
  static const DecimalCase kRows[] = {
      {"0.1", 1, 1, false},
      {"-2.5", 25, 1, true},
      {"123", 123, 0, false},
      {"+7.", 7, 0, false},
      {"-461274.3717617724", 4612743717617724, 10, true},
      {"1.0000261619", 10000261619, 10, false},
      {"9999999999999999999", 9999999999999999999u, 0, false},
      {".0000000000000000001", 1, 19, false},
  };
  for (const DecimalCase& c : kRows) {
    // Digits and power both exact: the one rounded division is the nearest value.
    const T magnitude = T::of(c.digits) / T::pow10(c.decimals);
    const T v = T::decimal(c.text);
    // A negative value is checked by adding its magnitude: -2.5 + 2.5 cancels to zero only if the
    // two match exactly.
    EXPECT_TRUE(c.negative ? v + magnitude == T() : v == magnitude) << c.text;
    EXPECT_EQ(std::signbit(v.toDouble()), c.negative) << c.text;
  }
  EXPECT_THROW(T::decimal("1.2.3"), std::invalid_argument);
  // This number is below 2^64, so it is refused even though it would fit in the significand.
  EXPECT_THROW(T::decimal("12345678901234567890"), std::invalid_argument) << "20 digits are not exact";
  // A sign with no digit after it is refused rather than read as zero.
  EXPECT_THROW(T::decimal("-"), std::invalid_argument);
}

}  // namespace
}  // namespace koordel
