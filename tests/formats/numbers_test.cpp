/*
 * Pins the text of doubles written with three decimals, and the reading of number tokens as
 * doubles or as 32-bit whole numbers. Tables fix single results, for reading also the error and
 * the place where it stopped. Random values then hold each fast routine against its slower
 * counterpart in detail, fixed3 against fixed3Exact and parseNumber against parseNumberExtended.
 * The random seeds are constants, so a failing value comes up again on the next run.
 */
#include "formats/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace koordel {
namespace {

struct FixedCase {
  const char* guards;  // the fault this row would show
  double value;
  // The least number of characters: shorter text gets blanks on the left, longer text is written
  // whole, and 0 adds nothing.
  int width;
  std::string text;
};

// 1e300 keeps 15 significant digits; the other 286 integer digits are written as zeros.
const std::string kHugeText = "1" + std::string(300, '0') + ".000";

class FixedNumber : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedNumber, WritesTheRuleExactly) {
  const FixedCase& c = GetParam();
  std::string out;
  appendFixed(out, c.value, c.width);
  EXPECT_EQ(out, c.text) << c.guards << ": value " << std::hexfloat << c.value;
  // The exact path knows no width, so the padding is taken off the expected text first: a row that
  // expects a blank and 116392.604 at width 11 compares with 116392.604 here.
  EXPECT_EQ(detail::fixed3Exact(c.value), c.text.substr(c.text.find_first_not_of(' ')))
      << "exact path, " << c.guards;
}

// At most 15 significant digits survive, and the places after them are filled with zeros.
// 1234567890123.456 has 13 integer digits, which leaves two decimals, .46, so the text ends in
// .460; with 12 integer digits all three decimals still fit. The sign is taken from the value and
// not from the rounded result, hence -0.000 for -0.0004.
INSTANTIATE_TEST_SUITE_P(
    Table, FixedNumber,
    testing::Values(
        FixedCase{"exact half rounds away from zero", 0.0625, 0, "0.063"},
        FixedCase{"negative half rounds away from zero", -0.0625, 0, "-0.063"},
        FixedCase{"sign kept when rounding to zero", -0.0004, 0, "-0.000"},
        FixedCase{"negative zero keeps its sign", -0.0, 0, "-0.000"},
        FixedCase{"positive zero", 0.0, 0, "0.000"},
        FixedCase{"carry into the integer part", 0.9996, 0, "1.000"},
        FixedCase{"carry through nines", 9.9996, 0, "10.000"},
        FixedCase{"carry adds a digit", 999.9995, 0, "1000.000"},
        FixedCase{"nudge lifts a half stored just below", 0.1235, 0, "0.124"},
        FixedCase{"below a half stays down", 1.0005, 0, "1.000"},
        FixedCase{"a large value stored just below a half stays down", 116392.6035, 0, "116392.603"},
        FixedCase{"a large value stored just above a half goes up", 116392.6045, 0, "116392.605"},
        FixedCase{"three decimals kept", 116392.604, 11, " 116392.604"},
        FixedCase{"right-aligned negative", -3861.314, 12, "   -3861.314"},
        FixedCase{"wider than the field is written whole", -1234567.891, 8, "-1234567.891"},
        FixedCase{"exactly the field width", 1234567.891, 11, "1234567.891"},
        FixedCase{"tiny positive", 1e-300, 0, "0.000"},
        FixedCase{"12 integer digits keep 3 decimals", 999999999999.123, 0, "999999999999.123"},
        FixedCase{"13 integer digits keep 2 decimals", 1234567890123.456, 0, "1234567890123.460"},
        FixedCase{"15 significant digits, then zeros", 123456789012345678.0, 0, "123456789012346000.000"},
        FixedCase{"huge value", 1e300, 0, kHugeText},
        FixedCase{"largest double below one", std::nextafter(1.0, 0.0), 0, "1.000"},
        FixedCase{"mid-range point height", 218.761, 8, " 218.761"}));

// The table's rows run under the suite name Table/FixedNumber, so this plain TEST can use
// FixedNumber without mixing two kinds of fixture in one suite.
TEST(FixedNumber, FastPathAgreesWithExactExpansion) {
  // The fast path works in 128-bit integers; the exact path on the full decimal
  // expansion. They must agree on every value, halves and near-halves above all.
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> coordinate(-3e6, 3e6);
  std::uniform_int_distribution<long long> thousandths(-3000000000LL, 3000000000LL);
  for (int i = 0; i < 40000; ++i) {
    double v;
    switch (i % 4) {
      case 0: v = coordinate(rng); break;
      // A whole number of thousandths plus 0.0005 lands on a half as closely as a double can:
      // 1.234 becomes 1.2345, stored a little above or below it.
      case 1: v = static_cast<double>(thousandths(rng)) / 1000.0 + 0.0005; break;  // near halves
      // Four decimals put the quotients that end in 5, such as 0.1235, on a half; nextafter then
      // moves the value one double towards zero.
      case 2: v = std::nextafter(static_cast<double>(thousandths(rng)) / 10000.0, 0.0); break;
      // Here i % 4 is 3, so the exponents run -3, -7 and so on to -59. At -59 even 3e6 shrinks to
      // about 5e-12, which covers values that round to zero with either sign.
      default: v = std::ldexp(coordinate(rng), -static_cast<int>(i % 60)); break;
    }
    ASSERT_EQ(fixed3(v), detail::fixed3Exact(v)) << std::hexfloat << v;
  }
}

TEST(FixedNumber, NonFiniteValuesAreWrittenAsWords) {
  EXPECT_EQ(fixed3(std::numeric_limits<double>::infinity()), "+Inf");
  EXPECT_EQ(fixed3(-std::numeric_limits<double>::infinity()), "-Inf");
  EXPECT_EQ(fixed3(std::numeric_limits<double>::quiet_NaN()), "Nan");
}

struct NumberCase {
  const char* token;
  bool ok;
  // Compared only where ok is true; in the failing rows the 0 has no meaning.
  double value;
};

class NumberToken : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberToken, ReadsBySyntax) {
  const NumberCase& c = GetParam();
  const auto got = parseNumber(c.token);
  ASSERT_EQ(got.has_value(), c.ok) << '"' << c.token << '"';
  if (c.ok) {
    EXPECT_EQ(*got, c.value) << '"' << c.token << '"';
    // The comparison above takes -0.0 and 0.0 as equal, so only this line shows that the token -0
    // keeps its sign.
    EXPECT_EQ(std::signbit(*got), std::signbit(c.value)) << '"' << c.token << '"';
  }
}

// The two ends of the range are treated differently: 1e-400 is too small for a double and reads as
// 0, while 1e400 is too large and gives no value. Digits may be absent on one side of the point
// but not on both.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberToken,
    testing::Values(NumberCase{"116392.604", true, 116392.604}, NumberCase{"-3861.314", true, -3861.314},
                    NumberCase{"+5", true, 5.0}, NumberCase{"5.", true, 5.0}, NumberCase{".5", true, 0.5},
                    NumberCase{"1e3", true, 1000.0}, NumberCase{"1.5E-2", true, 0.015},
                    NumberCase{"2e+2", true, 200.0}, NumberCase{"-0", true, -0.0},
                    NumberCase{"0.1", true, 0.1}, NumberCase{"1e-400", true, 0.0},
                    NumberCase{"7,5", false, 0}, NumberCase{".", false, 0}, NumberCase{"-", false, 0},
                    NumberCase{"1e", false, 0}, NumberCase{"1e+", false, 0}, NumberCase{"e5", false, 0},
                    NumberCase{"1.2.3", false, 0}, NumberCase{"0x10", false, 0}, NumberCase{"pp1111", false, 0},
                    NumberCase{"1e400", false, 0}, NumberCase{"1e99999999999", false, 0},
                    NumberCase{"", false, 0}));

struct StopCase {
  const char* token;
  NumberError error;
  // Counted from 0, the index of the first character not taken. For None, OutOfRange and
  // NothingLeft it equals the token's length.
  std::size_t stoppedAt;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StopCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const StopCase& c, std::ostream* os) { *os << '"' << c.token << '"'; }

class NumberTokenStop : public testing::TestWithParam<StopCase> {};

TEST_P(NumberTokenStop, SaysWhyAndWhereReadingStopped) {
  const StopCase& c = GetParam();
  const NumberRead got = readNumberToken(c.token);
  EXPECT_EQ(got.error, c.error);
  EXPECT_EQ(got.stoppedAt, c.stoppedAt);
  EXPECT_EQ(parseNumber(c.token).has_value(), c.error == NumberError::None) << "the optional form agrees";
}

// What was read before the stop decides between the two syntax errors. In +.x the sign and the
// point are taken but no digit has come, so the x gives NoDigits at 2. In 1e5e a complete number
// precedes the last e, which is therefore a BadCharacter at 3.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberTokenStop,
    testing::Values(StopCase{"116392.604", NumberError::None, 10}, StopCase{"-1.5e-3", NumberError::None, 7},
                    StopCase{"7,5", NumberError::BadCharacter, 1},      // the comma
                    StopCase{"1.2.3", NumberError::BadCharacter, 3},    // the second point
                    StopCase{"116392.604-1000000.000", NumberError::BadCharacter, 10},  // the next sign
                    StopCase{"0x10", NumberError::BadCharacter, 1}, StopCase{"3x", NumberError::BadCharacter, 1},
                    StopCase{"1e5e", NumberError::BadCharacter, 3},
                    StopCase{"pp1111", NumberError::NoDigits, 0}, StopCase{",5", NumberError::NoDigits, 0},
                    StopCase{"-", NumberError::NoDigits, 1}, StopCase{".", NumberError::NoDigits, 1},
                    StopCase{"+.x", NumberError::NoDigits, 2},
                    StopCase{"1e", NumberError::NoDigits, 2},  // the exponent has no digits
                    StopCase{"1e+", NumberError::NoDigits, 3}, StopCase{"1e-x", NumberError::NoDigits, 3},
                    StopCase{"1e400", NumberError::OutOfRange, 5},
                    StopCase{"-1e99999999999", NumberError::OutOfRange, 14},
                    StopCase{"", NumberError::NothingLeft, 0}, StopCase{" \t", NumberError::NothingLeft, 2}));

TEST(NumberToken, DigitsAreOneWholeNumberScaledInExtendedPrecision) {
  // 0.1 + 0.2 style errors would show here if digits were added up as doubles.
  EXPECT_EQ(*parseNumber("2325776.490"), 2325776.49);
  // Thirty digits exceed any 64-bit integer, so the reader must still count the places of digits
  // it can no longer hold.
  EXPECT_EQ(*parseNumber("123456789012345678901234567890"), 123456789012345678901234567890.0);
  EXPECT_EQ(*parseNumber("0.000000000000000000001"), 1e-21);
}

struct WholeCase {
  const char* token;
  bool ok;
  std::int32_t value;
};

class WholeToken : public testing::TestWithParam<WholeCase> {};

TEST_P(WholeToken, ReadsBySyntax) {
  const WholeCase& c = GetParam();
  const auto got = parseWholeNumber(c.token);
  ASSERT_EQ(got.has_value(), c.ok) << c.token;
  if (c.ok) {
    EXPECT_EQ(*got, c.value) << c.token;
  }
}

class WholeTokenStop : public testing::TestWithParam<StopCase> {};

TEST_P(WholeTokenStop, SaysWhyAndWhereReadingStopped) {
  const StopCase& c = GetParam();
  const WholeNumberRead got = readWholeNumberToken(c.token);
  EXPECT_EQ(got.error, c.error);
  EXPECT_EQ(got.stoppedAt, c.stoppedAt);
}

// Syntax is judged before range: 99999999999x is also too large, yet the x at index 11 makes it a
// BadCharacter. The negative side reaches one further than the positive, so -2147483648 is read
// and 2147483648 is OutOfRange.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeTokenStop,
    testing::Values(StopCase{"-2147483648", NumberError::None, 11},
                    StopCase{"4.0", NumberError::BadCharacter, 1},  // where a number read as a double goes on
                    StopCase{"1e2", NumberError::BadCharacter, 1}, StopCase{"12x", NumberError::BadCharacter, 2},
                    StopCase{"99999999999x", NumberError::BadCharacter, 11},  // no whole number at all
                    StopCase{"2147483648", NumberError::OutOfRange, 10},
                    StopCase{"-2147483649", NumberError::OutOfRange, 11},
                    StopCase{"123456789012345678901234567890", NumberError::OutOfRange, 30},  // no overflow in the sum
                    StopCase{"four", NumberError::NoDigits, 0}, StopCase{"-", NumberError::NoDigits, 1},
                    StopCase{"", NumberError::NothingLeft, 0}));

INSTANTIATE_TEST_SUITE_P(Table, WholeToken,
                         testing::Values(WholeCase{"4", true, 4}, WholeCase{"-12", true, -12},
                                         WholeCase{"+7", true, 7}, WholeCase{"2147483647", true, 2147483647},
                                         WholeCase{"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
                                         WholeCase{"2147483648", false, 0}, WholeCase{"4.0", false, 0},
                                         WholeCase{"1e2", false, 0}, WholeCase{"-", false, 0},
                                         WholeCase{"four", false, 0}));

}  // namespace
}  // namespace koordel

namespace koordel {
namespace {

TEST(NumberToken, ShortcutGivesTheExtendedPrecisionValue) {
  // Short tokens take one double division when that is sure to give the same double as
  // the extended-precision quotient; near a midpoint between doubles they must not.
  std::mt19937_64 rng(99);
  char text[64];
  for (int i = 0; i < 300000; ++i) {
    // At most 15 digits, so the whole number lies below 2^53 and is exact in a double, as is
    // 10^15, the largest divisor used here. A double division then rounds once, while an extended
    // quotient is rounded again when it becomes a double; that second rounding is where the two
    // could part.
    const auto digits = static_cast<unsigned long long>(rng() % 1000000000000000ull);
    const int decimals = static_cast<int>(rng() % 16);
    std::string t = std::to_string(digits);
    if (decimals > 0) {
      // Zeros in front leave at least one digit before the point. For 42 with 5 decimals, four
      // zeros give 000042, and the point goes in at index 1: 0.00042.
      if (t.size() <= static_cast<std::size_t>(decimals)) t.insert(0, static_cast<std::size_t>(decimals) - t.size() + 1, '0');
      t.insert(t.size() - static_cast<std::size_t>(decimals), ".");
    }
    // The longest token has 18 characters, a sign, 16 digits and a point, well within the buffer.
    std::snprintf(text, sizeof text, "%s%s", i % 2 ? "-" : "", t.c_str());
    const double fast = *parseNumber(text);
    const double slow = *detail::parseNumberExtended(text);
    // Comparing bytes also tells -0.0 from 0.0, which an odd i with all digits zero can produce.
    ASSERT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << text;
  }
}

}  // namespace
}  // namespace koordel
