#include "arithmetic/extended.h"

#include <cmath>
#include <iterator>

namespace koordel {

#if LDBL_MANT_DIG == 64

X87Extended X87Extended::pow10(int n) {
  // Below 10^28 the powers are exact with a 64-bit significand, so a table avoids
  // the last-bit error of powl for the exponents that lists really use.
  static constexpr long double kExact[] = {
      1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
      1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
      1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  if (n < static_cast<int>(std::size(kExact))) return X87Extended(kExact[n]);
  return X87Extended(std::pow(10.0L, static_cast<long double>(n)));
}

#endif

}  // namespace koordel
