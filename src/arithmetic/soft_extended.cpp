#include "arithmetic/soft_extended.h"

#include <array>
#include <vector>

namespace koordel {

namespace {

// Past 10^4932 the powers exceed the largest extended value.
constexpr int kLargestFinitePower = 4932;
// Below 10^28 every power of ten is exact with a 64-bit significand.
constexpr int kFirstInexactPower = 28;

// Where the x87 path's powl (glibc 2.36) gives the neighbour of the nearest value, one
// unit in the last place above or below it; the soft type follows so as to read every
// number to the same double. extended_compare checks every power against powl and
// names each one that differs.
constexpr std::uint16_t kOneAbove[] = {
    43, 73, 104, 136, 143, 152, 158, 164, 216, 222, 247, 255, 257, 275, 282, 316, 321, 324, 327,
    334, 346, 355, 362, 365, 371, 376, 393, 401, 411, 415, 418, 425, 446, 470, 510, 545, 578, 592,
    611, 624, 626, 644, 673, 679, 686, 700, 713, 739, 747, 785, 788, 794, 830, 831, 837, 843, 881,
    884, 906, 955, 965, 977, 1001, 1006, 1039, 1074, 1090, 1099, 1110, 1123, 1137, 1169, 1197, 1209,
    1232, 1253, 1273, 1288, 1294, 1343, 1350, 1356, 1368, 1383, 1384, 1387, 1412, 1452, 1461, 1468,
    1531, 1543, 1563, 1580, 1583, 1622, 1629, 1635, 1666, 1672, 1673, 1685, 1720, 1729, 1739, 1782,
    1835, 1838, 1866, 1912, 1927, 1950, 1993, 1996, 2011, 2012, 2028, 2040, 2061, 2071, 2084, 2104,
    2139, 2158, 2180, 2186, 2203, 2230, 2263, 2301, 2312, 2322, 2343, 2406, 2446, 2459, 2464, 2487,
    2512, 2539, 2542, 2589, 2685, 2692, 2709, 2710, 2714, 2717, 2760, 2844, 2865, 2905, 2906, 2943,
    2968, 2987, 2991, 3024, 3083, 3090, 3136, 3138, 3141, 3155, 3158, 3182, 3210, 3276, 3282, 3325,
    3344, 3382, 3440, 3443, 3453, 3521, 3531, 3586, 3593, 3601, 3608, 3642, 3645, 3655, 3677, 3704,
    3748, 3780, 3847, 3864, 3875, 3877, 3885, 3900, 3949, 3956, 3997, 4012, 4033, 4039, 4055, 4056,
    4062, 4088, 4095, 4097, 4138, 4161, 4164, 4174, 4193, 4207, 4220, 4249, 4253, 4273, 4276, 4311,
    4323, 4382, 4384, 4404, 4518, 4542, 4626, 4655, 4657, 4707, 4720, 4739, 4750, 4776, 4786, 4807,
    4810, 4826, 4875, 4907, 4912, 4919, 4921,
};
constexpr std::uint16_t kOneBelow[] = {
    70, 95, 131, 141, 185, 192, 200, 251, 259, 262, 294, 359, 380, 387, 422, 423, 439, 449, 458,
    523, 524, 536, 558, 591, 638, 665, 685, 697, 715, 729, 744, 775, 815, 818, 856, 866, 868, 869,
    875, 890, 900, 911, 912, 931, 943, 948, 970, 996, 1120, 1124, 1130, 1139, 1142, 1153, 1167,
    1179, 1211, 1269, 1276, 1285, 1297, 1310, 1316, 1340, 1352, 1422, 1447, 1462, 1502, 1515, 1522,
    1554, 1582, 1620, 1648, 1680, 1704, 1710, 1754, 1763, 1791, 1841, 1881, 1952, 1961, 1971, 1999,
    2024, 2027, 2032, 2074, 2077, 2087, 2095, 2126, 2130, 2141, 2142, 2154, 2173, 2188, 2209, 2222,
    2245, 2297, 2298, 2307, 2350, 2353, 2381, 2402, 2417, 2421, 2443, 2505, 2517, 2534, 2537, 2586,
    2621, 2638, 2639, 2652, 2680, 2683, 2701, 2725, 2729, 2791, 2806, 2831, 2838, 2841, 2854, 2868,
    2872, 2875, 2881, 2883, 2894, 2913, 2931, 2955, 3018, 3021, 3043, 3047, 3058, 3065, 3074, 3110,
    3112, 3201, 3205, 3214, 3217, 3222, 3226, 3273, 3279, 3295, 3301, 3307, 3329, 3351, 3385, 3413,
    3485, 3487, 3506, 3536, 3554, 3565, 3570, 3605, 3633, 3736, 3738, 3751, 3757, 3762, 3773, 3782,
    3785, 3809, 3814, 3829, 3845, 3850, 3872, 3909, 3924, 3925, 3938, 3994, 4028, 4048, 4083, 4120,
    4127, 4159, 4162, 4168, 4229, 4236, 4289, 4366, 4394, 4400, 4435, 4438, 4450, 4457, 4516, 4547,
    4558, 4593, 4609, 4621, 4630, 4642, 4695, 4703, 4704, 4721, 4753, 4763, 4801, 4808, 4816, 4879,
    4900, 4902,
};

}  // namespace

SoftExtended SoftExtended::pow10(int n) {
  static constexpr auto kExact = [] {
    std::array<SoftExtended, kFirstInexactPower> t{};
    t[0] = of(std::uint64_t{1});
    for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * of(std::uint64_t{10});
    return t;
  }();
  if (n < kFirstInexactPower) return kExact[static_cast<std::size_t>(n)];
  if (n > kLargestFinitePower) return infinity(0);

  // The rest rounded from the exact powers, worked out once (about a millisecond)
  // from 10^n in 64-bit limbs, lowest first.
  using Table = std::array<SoftExtended, kLargestFinitePower - kFirstInexactPower + 1>;
  static const Table kLarge = [] {
    Table t{};
    std::vector<std::uint64_t> limbs{1};
    for (int p = 1; p <= kLargestFinitePower; ++p) {
      std::uint64_t carry = 0;
      for (auto& limb : limbs) {
        const U128 product = U128{limb} * 10 + carry;
        limb = static_cast<std::uint64_t>(product);
        carry = static_cast<std::uint64_t>(product >> 64);
      }
      if (carry) limbs.push_back(carry);
      if (p < kFirstInexactPower) continue;

      // The top 128 bits, the lowest of them sticky for every bit below.
      const std::size_t top = limbs.size() - 1;
      const int bits = static_cast<int>(64 * top) + 64 - std::countl_zero(limbs[top]);
      const int low = bits - 128;
      U128 m;
      if (low <= 0) {
        m = ((U128{limbs[1]} << 64) | limbs[0]) << -low;
      } else {
        const auto word = static_cast<std::size_t>(low / 64);
        const int offset = low % 64;
        m = ((U128{limbs[word + 1]} << 64) | limbs[word]) >> offset;
        if (offset > 0 && word + 2 < limbs.size()) m |= U128{limbs[word + 2]} << (128 - offset);
        bool sticky = offset > 0 && (limbs[word] & ((std::uint64_t{1} << offset) - 1)) != 0;
        for (std::size_t i = 0; i < word && !sticky; ++i) sticky = limbs[i] != 0;
        if (sticky) m |= 1;
      }
      t[static_cast<std::size_t>(p - kFirstInexactPower)] = round(false, bits - 1 + kBias, m);
    }
    // No listed power sits at a power of two, so a step in the last place never
    // crosses an exponent.
    for (const std::uint16_t p : kOneAbove) ++t[static_cast<std::size_t>(p - kFirstInexactPower)].sig_;
    for (const std::uint16_t p : kOneBelow) --t[static_cast<std::size_t>(p - kFirstInexactPower)].sig_;
    return t;
  }();
  return kLarge[static_cast<std::size_t>(n - kFirstInexactPower)];
}

}  // namespace koordel
