// The software extended type against the x87 unit, bit for bit: millions of random
// operands per operation, weighted towards where rounding goes wrong (ties, carries,
// cancellation, the edges of the exponent range, subnormals, overflow), every power
// of ten that number reading can ask for, and the reading and transform sequences
// themselves. Exits 1 on the first differences, 77 (skipped) without an x87 unit.
//
// --digest prints one hash of what number reading and the transforms give on N
// generated tokens and points with this build's Extended, on any platform: the same
// hash on two machines means the same doubles (tools/cross_aarch64.sh compares them).
//
//   extended_compare [--count N] [--seed S]   N operands per operation (10,000,000)
//   extended_compare --digest [--count N]     N tokens and N points (1,000,000)
#include <cfloat>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "convert/transform.h"
#include "arithmetic/extended.h"
#include "formats/numbers.h"

namespace koordel {
namespace {

// xoshiro256**: fast, and the same operands on every run for a given seed.
class Random {
 public:
  explicit Random(std::uint64_t seed) {
    for (auto& s : s_) {
      seed += 0x9E3779B97F4A7C15u;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      s = z ^ (z >> 31);
    }
  }
  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }
  // 0 <= r < n
  unsigned below(unsigned n) { return static_cast<unsigned>((next() >> 32) * n >> 32); }
  int between(int low, int high) { return low + static_cast<int>(below(static_cast<unsigned>(high - low + 1))); }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t s_[4];
};

std::uint64_t bitsOf(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Number tokens of every kind (short and long digit runs, points anywhere, exponents
// small, large and past the range) and points, through the real readNumberToken and
// apply; every value, error and stop offset goes into the hash.
std::uint64_t digest(std::uint64_t count, Random& r) {
  std::uint64_t h = 0xCBF29CE484222325u;
  const auto add = [&h](std::uint64_t v) {
    h ^= v;
    h *= 0x100000001B3u;
    h ^= h >> 29;
  };
  std::string token;
  for (std::uint64_t i = 0; i < count; ++i) {
    token.clear();
    if (r.below(2)) token += r.below(2) ? '-' : '+';
    const int digits = r.below(4) ? r.between(1, 16) : r.between(17, 40);
    const int point = r.between(-1, digits);
    for (int d = 0; d < digits; ++d) {
      if (d == point) token += '.';
      token += static_cast<char>('0' + r.below(10));
    }
    if (r.below(3) == 0) {
      token += r.below(2) ? 'e' : 'E';
      if (r.below(2)) token += r.below(2) ? '-' : '+';
      token += std::to_string(r.below(8) ? r.below(400) : r.below(6000));
    }
    const NumberRead read = readNumberToken(token);
    add(bitsOf(read.value));
    add(static_cast<std::uint64_t>(read.error) << 32 | read.stoppedAt);
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(static_cast<std::int64_t>(r.next() % 4000000000u) - 1000000000) / 1000.0;
    const double y = static_cast<double>(static_cast<std::int64_t>(r.next() % 6000000000u) - 1000000000) / 1000.0;
    const PlanePoint p = apply(r.below(2) ? kCityToMsk : kMskToCity, x, y);
    add(bitsOf(p.x));
    add(bitsOf(p.y));
  }
  return h;
}

#if LDBL_MANT_DIG == 64

using Soft = SoftExtended;
using X87 = X87Extended;

long double toLong(Soft v) {
  unsigned char bytes[sizeof(long double)] = {};
  const std::uint64_t sig = v.significand();
  const std::uint16_t se = v.signExponent();
  std::memcpy(bytes, &sig, 8);
  std::memcpy(bytes + 8, &se, 2);
  long double r;
  std::memcpy(&r, bytes, sizeof r);
  return r;
}

Soft toSoft(long double v) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof v);
  std::uint64_t sig;
  std::uint16_t se;
  std::memcpy(&sig, bytes, 8);
  std::memcpy(&se, bytes + 8, 2);
  return Soft::fromBits(se, sig);
}

bool same(Soft a, long double b) {
  const Soft c = toSoft(b);
  return a.signExponent() == c.signExponent() && a.significand() == c.significand();
}

std::string show(Soft v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04x:%016" PRIx64, v.signExponent(), v.significand());
  return buf;
}

// Counts operands and reports the first few that differ.
class Tally {
 public:
  explicit Tally(const char* what) : what_(what) {}
  ~Tally() {
    std::printf("%-34s %12llu compared, %llu differ\n", what_, compared_, differ_);
    if (differ_) failed = true;
  }
  // `detail` says what differs; it is only called then.
  template <class Detail>
  void check(bool ok, Detail detail) {
    ++compared_;
    if (ok) return;
    if (++differ_ <= 5) std::printf("  %s: %s\n", what_, std::string(detail()).c_str());
  }
  static inline bool failed = false;

 private:
  const char* what_;
  unsigned long long compared_ = 0;
  unsigned long long differ_ = 0;
};

// A significand of the kind that makes rounding decisions: random, or with long runs of
// zeros or ones at the bottom (exact results and ties), or just around a power of two.
std::uint64_t significand(Random& r) {
  const std::uint64_t top = std::uint64_t{1} << 63;
  const std::uint64_t bits = r.next();
  const std::uint64_t low = (std::uint64_t{1} << r.below(64)) - 1;
  switch (r.below(12)) {
    case 0:
    case 1:
    case 2:
    case 3:
      return bits | top;
    case 4:
      return (bits | top) & ~low;
    case 5:
      return bits | top | low;
    case 6:
      return top | (bits & low);
    case 7:
      return ~std::uint64_t{0} ^ (bits & low);
    case 8:
      // Top and one more bit: what shifts out of a sum decides between tie and not.
      return top | (std::uint64_t{1} << r.below(63));
    case 9:
      return r.below(2) ? top : ~std::uint64_t{0};
    default:
      // Few significant bits, so that products and sums land exactly on ties.
      return (top | (bits >> 1)) & ~((std::uint64_t{1} << (32 + r.below(32))) - 1);
  }
}

// A canonical finite extended value with the given biased exponent (0: subnormal or zero).
Soft finite(Random& r, int exponent, bool negative) {
  const std::uint16_t sign = negative ? 0x8000 : 0;
  std::uint64_t sig = significand(r);
  if (exponent <= 0) {
    const int shift = r.between(1, 64);  // subnormal, down to zero
    sig = shift == 64 ? 0 : sig >> shift;
    exponent = 0;
  }
  return Soft::fromBits(static_cast<std::uint16_t>(sign | exponent), sig);
}

Soft special(Random& r) {
  const std::uint16_t sign = r.below(2) ? 0x8000 : 0;
  switch (r.below(4)) {
    case 0:
      return Soft::fromBits(sign, 0);
    case 1:
      return Soft::fromBits(static_cast<std::uint16_t>(sign | 0x7FFF), std::uint64_t{1} << 63);
    case 2:
      // The payload of what invalid operations give, either sign.
      return Soft::fromBits(static_cast<std::uint16_t>(sign | 0x7FFF), std::uint64_t{3} << 62);
    default:
      return Soft::fromBits(static_cast<std::uint16_t>(sign | 0x7FFF), (std::uint64_t{3} << 62) | (r.next() >> 2));
  }
}

int clampExponent(int e) { return e < 0 ? 0 : e > 0x7FFE ? 0x7FFE : e; }

// Operand pairs for + : exponents close together (cancellation, carries), within the
// width of the significand (sticky bits), anywhere; subnormals and specials now and then.
void pairForSum(Random& r, Soft& a, Soft& b) {
  const unsigned kind = r.below(32);
  if (kind == 0) {
    a = special(r);
    b = r.below(2) ? special(r) : finite(r, r.between(0, 0x7FFE), r.below(2) != 0);
    if (r.below(2)) std::swap(a, b);
    return;
  }
  const int ea = kind == 1 ? r.between(0, 70) : r.between(1, 0x7FFE);
  int eb;
  switch (r.below(5)) {
    case 0: eb = ea + r.between(-2, 2); break;
    case 1: eb = ea + r.between(-66, 66); break;
    case 2: eb = ea + r.between(-140, 140); break;
    case 3: eb = ea - r.between(60, 70); break;
    default: eb = r.between(0, 0x7FFE); break;
  }
  a = finite(r, ea, r.below(2) != 0);
  b = finite(r, clampExponent(eb), r.below(2) != 0);
  if (kind == 2) {
    // The same magnitude: exact cancellation or doubling.
    b = Soft::fromBits(static_cast<std::uint16_t>(a.signExponent() ^ (r.below(2) ? 0x8000 : 0)), a.significand());
  }
}

// Operand pairs for * and / whose result lands anywhere, or near the top of the range
// (overflow) or the bottom (subnormal results, underflow to zero).
void pairForProduct(Random& r, Soft& a, Soft& b, bool quotient) {
  if (r.below(32) == 0) {
    a = special(r);
    b = r.below(2) ? special(r) : finite(r, r.between(0, 0x7FFE), r.below(2) != 0);
    if (r.below(2)) std::swap(a, b);
    return;
  }
  constexpr int kBias = 16383;
  int target;
  switch (r.below(4)) {
    case 0: target = r.between(0x7FFE - 3, 0x7FFE + 3); break;
    case 1: target = r.between(-70, 4); break;
    default: target = r.between(-100, 0x7FFE + 100); break;
  }
  const int ea = r.below(16) == 0 ? r.between(0, 70) : r.between(1, 0x7FFE);
  const int eb = quotient ? ea - target + kBias : target - ea + kBias;
  a = finite(r, ea, r.below(2) != 0);
  b = finite(r, clampExponent(eb), r.below(2) != 0);
}

template <class Op>
void compareOperation(const char* what, std::uint64_t count, Random& r, bool sum, bool quotient, Op op) {
  Tally tally(what);
  for (std::uint64_t i = 0; i < count; ++i) {
    Soft a;
    Soft b;
    if (sum) {
      pairForSum(r, a, b);
    } else {
      pairForProduct(r, a, b, quotient);
    }
    const Soft soft = op(a, b);
    const long double x87 = op(toLong(a), toLong(b));
    tally.check(same(soft, x87),
                [&] { return show(a) + " " + show(b) + ": soft " + show(soft) + ", x87 " + show(toSoft(x87)); });
  }
}

void compareFromWhole(std::uint64_t count, Random& r) {
  Tally tally("from uint64");
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t v = r.next() >> r.below(64);
    tally.check(same(Soft::of(v), static_cast<long double>(v)), [&] { return std::to_string(v); });
  }
}

void compareFromDouble(std::uint64_t count, Random& r) {
  Tally tally("from double");
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t bits = r.next();
    if (r.below(8) == 0) bits &= 0x800FFFFFFFFFFFFFu;  // subnormal or zero
    if (r.below(64) == 0) bits |= 0x7FF0000000000000u;  // infinity or NaN
    double d;
    std::memcpy(&d, &bits, sizeof d);
    volatile double in = d;
    tally.check(same(Soft::of(d), static_cast<long double>(in)), [&] {
      char detail[32];
      std::snprintf(detail, sizeof detail, "%016" PRIx64, bits);
      return std::string(detail);
    });
  }
}

void compareToDouble(std::uint64_t count, Random& r) {
  Tally tally("to double");
  constexpr int kDoubleShift = 16383 - 1023;
  for (std::uint64_t i = 0; i < count; ++i) {
    Soft v;
    switch (r.below(8)) {
      case 0:  // anywhere, specials too
        v = r.below(16) == 0 ? special(r) : finite(r, r.between(0, 0x7FFE), r.below(2) != 0);
        break;
      case 1:  // around overflow
        v = finite(r, kDoubleShift + 0x7FF + r.between(-3, 2), r.below(2) != 0);
        break;
      case 2:
      case 3:  // subnormal doubles and what rounds to them or to zero
        v = finite(r, kDoubleShift + r.between(-66, 2), r.below(2) != 0);
        break;
      default: {  // normal doubles, ties and near-ties in the 11 bits dropped
        Soft f = finite(r, kDoubleShift + r.between(1, 0x7FE), r.below(2) != 0);
        std::uint64_t sig = f.significand();
        if (r.below(2)) sig = (sig & ~std::uint64_t{0x7FF}) | (0x400 + static_cast<std::uint64_t>(r.between(-1, 1)));
        v = Soft::fromBits(f.signExponent(), sig);
        break;
      }
    }
    const std::uint64_t soft = bitsOf(v.toDouble());
    const std::uint64_t x87 = bitsOf(static_cast<double>(toLong(v)));
    tally.check(soft == x87, [&] {
      char detail[96];
      std::snprintf(detail, sizeof detail, "%s: soft %016" PRIx64 ", x87 %016" PRIx64, show(v).c_str(), soft, x87);
      return std::string(detail);
    });
  }
}

// Every exponent up to 1,100,000: scale = exponent - decimals reaches about a million
// before number reading clamps a longer exponent.
constexpr int kLargestScale = 1100000;

void comparePowers() {
  Tally tally("pow10, n = 0 .. 1,100,000");
  for (int n = 0; n <= kLargestScale; ++n) {
    const Soft soft = Soft::pow10(n);
    const long double x87 = X87::pow10(n).value();
    tally.check(same(soft, x87),
                [&] { return "10^" + std::to_string(n) + ": soft " + show(soft) + ", x87 " + show(toSoft(x87)); });
  }
}

// The steps of number reading: the digits as a whole number (or summed digit by
// digit), scaled up or down by a power of ten, rounded to a double.
void compareReading(std::uint64_t count, Random& r) {
  Tally tally("reading: whole scaled by 10^k");
  // powl is slow, and checked on its own above.
  std::vector<X87> x87Powers;
  for (int k = 0; k <= 5000; ++k) x87Powers.push_back(X87::pow10(k));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t whole = r.next() >> r.below(64);
    int k;
    switch (r.below(4)) {
      case 0: k = r.between(0, 27); break;
      case 1: k = r.between(28, 400); break;
      case 2: k = r.between(4900, 4990); break;
      default: k = r.between(0, 5000); break;
    }
    Soft softMantissa = Soft::of(whole);
    X87 x87Mantissa = X87::of(whole);
    if (r.below(8) == 0) {
      // More than 19 digits: summed in extended precision.
      softMantissa = Soft();
      x87Mantissa = X87();
      const int digits = r.between(20, 60);
      for (int d = 0; d < digits; ++d) {
        const std::uint64_t digit = r.below(10);
        softMantissa = softMantissa * Soft::of(std::uint64_t{10}) + Soft::of(digit);
        x87Mantissa = x87Mantissa * X87::of(std::uint64_t{10}) + X87::of(digit);
      }
    }
    const bool up = r.below(2) != 0;
    const Soft softPower = Soft::pow10(k);
    const X87 x87Power = x87Powers[static_cast<std::size_t>(k)];
    const double soft = (up ? softMantissa * softPower : softMantissa / softPower).toDouble();
    const double x87 = (up ? x87Mantissa * x87Power : x87Mantissa / x87Power).toDouble();
    tally.check(bitsOf(soft) == bitsOf(x87),
                [&] { return std::to_string(whole) + (up ? " * 10^" : " / 10^") + std::to_string(k); });
  }
}

// The coefficients as the transforms spell them, with the long double literal of each.
struct Coefficient {
  const char* text;
  long double literal;
};
struct Row {
  const char* name;
  const AffineRow* row;
  Coefficient c, fx, fy;
};
const Row kRows[] = {
    {"city to MSK, X", &kCityToMsk.x,
     {"476823.7959288957", 476823.7959288957L}, {"0.9999292286", 0.9999292286L}, {"0.0066770572", 0.0066770572L}},
    {"city to MSK, Y", &kCityToMsk.y,
     {"2330415.0851960499", 2330415.0851960499L}, {"-0.0066806036", -0.0066806036L}, {"0.9999243809", 0.9999243809L}},
    {"MSK to city, X", &kMskToCity.x,
     {"-461274.3717617724", -461274.3717617724L}, {"1.0000261619", 1.0000261619L}, {"-0.0066777369", -0.0066777369L}},
    {"MSK to city, Y", &kMskToCity.y,
     {"-2333673.1467393124", -2333673.1467393124L}, {"0.0066812836", 0.0066812836L}, {"1.0000310102", 1.0000310102L}},
};

void compareCoefficients() {
  Tally tally("transform coefficients");
  for (const Row& row : kRows) {
    const std::pair<const Coefficient*, const Extended*> all[] = {
        {&row.c, &row.row->c}, {&row.fx, &row.row->fx}, {&row.fy, &row.row->fy}};
    for (const auto& [c, held] : all) {
      const std::string text = c->text;
      tally.check(same(Soft::decimal(text), c->literal), [&] { return text + " soft"; });
      tally.check(same(toSoft(X87::decimal(text).value()), c->literal), [&] { return text + " x87"; });
      tally.check(*held == Extended::decimal(text), [&] { return text + " held by " + row.name; });
    }
  }
}

template <class T>
struct Coefficients {
  T c, fx, fy;
  explicit Coefficients(const Row& row)
      : c(T::decimal(row.c.text)), fx(T::decimal(row.fx.text)), fy(T::decimal(row.fy.text)) {}
  double transformed(double x, double y) const {
    const T p = T::of(x) * fx;
    const T s = p + c;
    const T q = T::of(y) * fy;
    return (s + q).toDouble();
  }
};

// The transform's four steps with both types and applyRow itself, on survey coordinates
// and on any finite double.
void compareTransform(std::uint64_t count, Random& r) {
  Tally tally("transform rows");
  const Coefficients<Soft> softRows[] = {Coefficients<Soft>(kRows[0]), Coefficients<Soft>(kRows[1]),
                                      Coefficients<Soft>(kRows[2]), Coefficients<Soft>(kRows[3])};
  const Coefficients<X87> x87Rows[] = {Coefficients<X87>(kRows[0]), Coefficients<X87>(kRows[1]),
                                    Coefficients<X87>(kRows[2]), Coefficients<X87>(kRows[3])};
  for (std::uint64_t i = 0; i < count; ++i) {
    double x;
    double y;
    if (r.below(4) == 0) {
      const std::uint64_t bx = r.next() & 0xBFFFFFFFFFFFFFFFu;  // exponent below 0x7FF
      const std::uint64_t by = r.next() & 0xBFFFFFFFFFFFFFFFu;
      std::memcpy(&x, &bx, sizeof x);
      std::memcpy(&y, &by, sizeof y);
    } else {
      // Whole millimetres over the city and the region, as lists hold them.
      x = static_cast<double>(static_cast<std::int64_t>(r.next() % 4000000000u) - 1000000000) / 1000.0;
      y = static_cast<double>(static_cast<std::int64_t>(r.next() % 6000000000u) - 1000000000) / 1000.0;
    }
    const unsigned which = r.below(4);
    const Row& row = kRows[which];
    const std::uint64_t soft = bitsOf(softRows[which].transformed(x, y));
    const std::uint64_t x87 = bitsOf(x87Rows[which].transformed(x, y));
    const std::uint64_t applied = bitsOf(applyRow(*row.row, x, y));
    tally.check(soft == x87 && applied == x87, [&] {
      char detail[160];
      std::snprintf(detail, sizeof detail, "%s at %a %a: soft %016" PRIx64 ", x87 %016" PRIx64 ", applyRow %016" PRIx64,
                    row.name, x, y, soft, x87, applied);
      return std::string(detail);
    });
  }
}

#endif

}  // namespace
}  // namespace koordel

int main(int argc, char** argv) {
  using namespace koordel;
  std::uint64_t count = 0;
  std::uint64_t seed = 20240611;
  bool digestOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--count" && i + 1 < argc) {
      count = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--digest") {
      digestOnly = true;
    } else {
      std::fprintf(stderr, "usage: extended_compare [--count N] [--seed S] [--digest]\n");
      return 2;
    }
  }
  Random r(seed);
  if (digestOnly) {
    std::printf("%016llx\n", static_cast<unsigned long long>(digest(count ? count : 1000000, r)));
    return 0;
  }
#if LDBL_MANT_DIG == 64
  if (count == 0) count = 10000000;
  std::printf("seed %llu, %llu operands per operation, Extended here is the %s type\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(count),
              std::is_same_v<Extended, SoftExtended> ? "software" : "x87");
  compareOperation("a + b", count, r, true, false, [](auto a, auto b) { return a + b; });
  compareOperation("a * b", count, r, false, false, [](auto a, auto b) { return a * b; });
  compareOperation("a / b", count, r, false, true, [](auto a, auto b) { return a / b; });
  compareFromWhole(count, r);
  compareFromDouble(count, r);
  compareToDouble(count, r);
  comparePowers();
  compareReading(count, r);
  compareCoefficients();
  compareTransform(count, r);
  return Tally::failed ? 1 : 0;
#else
  std::printf("no x87 extended type here to compare with\n");
  return 77;
#endif
}
