// The plot's arithmetic: bearings in every quadrant and on the axes, the rounding of
// seconds with its carries, lengths whose halves are decided exactly, the area, and the
// sweep that finds a contour crossing itself against the plain test of every pair.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "survey/geometry.h"

namespace {

using koordel::survey::Dms;
using koordel::survey::Mm;

struct BearingCase {
  const char* name;
  Mm to;  // from the origin, millimetres
  const char* bearing;
};

TEST(Bearing, ByQuadrantAndOnTheAxes) {
  // The 3-4-5 triangle's angles are 53.1301024° and 36.8698976°; the axes are exact.
  const BearingCase cases[] = {
      {"north", {1000, 0}, "0°00′00″"},
      {"east", {0, 1000}, "90°00′00″"},
      {"south", {-1000, 0}, "180°00′00″"},
      {"west", {0, -1000}, "270°00′00″"},
      {"north_east", {3, 4}, "53°07′48″"},
      {"south_east", {-3, 4}, "126°52′12″"},
      {"south_west", {-3, -4}, "233°07′48″"},
      {"north_west", {3, -4}, "306°52′12″"},
      {"steeper_to_north", {4, 3}, "36°52′12″"},
      {"diagonal_ne", {5, 5}, "45°00′00″"},
      {"diagonal_se", {-5, 5}, "135°00′00″"},
      {"diagonal_sw", {-5, -5}, "225°00′00″"},
      {"diagonal_nw", {5, -5}, "315°00′00″"},
      // 0.206″ east of north rounds to north; 0.206″ west of it carries round the turn.
      {"just_east_of_north", {1000000, 1}, "0°00′00″"},
      {"just_west_of_north", {1000000, -1}, "0°00′00″"},
      {"0.62_seconds", {1000000, 3}, "0°00′01″"},
      // A side of MSK 74-2 coordinates, far from the origin of the numbers.
      {"long_side", {2325776490 - 593182380, 593182380}, "18°53′58″"},
  };
  for (const BearingCase& c : cases) {
    const auto s = koordel::survey::bearingSeconds({0, 0}, c.to);
    ASSERT_TRUE(s.has_value()) << c.name;
    EXPECT_EQ(koordel::survey::dmsText(koordel::survey::dmsOfSeconds(*s)), c.bearing) << c.name << " " << *s;
  }
  EXPECT_FALSE(koordel::survey::bearingSeconds({5, 7}, {5, 7}).has_value());
  // The axes to the last bit: not a multiple of pi rounded and scaled back.
  EXPECT_EQ(*koordel::survey::bearingSeconds({7, 7}, {1007, 7}), 0.0);
  EXPECT_EQ(*koordel::survey::bearingSeconds({7, 7}, {7, 1007}), 324000.0);
  EXPECT_EQ(*koordel::survey::bearingSeconds({7, 7}, {-993, 7}), 648000.0);
  EXPECT_EQ(*koordel::survey::bearingSeconds({7, 7}, {7, -993}), 972000.0);
  // The same side the other way round is half a turn apart.
  EXPECT_DOUBLE_EQ(*koordel::survey::bearingSeconds({3, 4}, {0, 0}), *koordel::survey::bearingSeconds({0, 0}, {3, 4}) +
                                                                         koordel::survey::kTurn / 2.0);
}

TEST(Bearing, SecondsRoundWithTheirCarries) {
  const struct {
    const char* name;
    double seconds;
    Dms dms;
  } cases[] = {
      {"zero", 0, {0, 0, 0}},
      {"below_a_half", 0.4, {0, 0, 0}},
      {"just_below_a_half", 0.49999999999999994, {0, 0, 0}},
      {"a_half_up", 0.5, {0, 0, 1}},
      {"59.4", 59.4, {0, 0, 59}},
      {"59.5_to_the_next_minute", 59.5, {0, 1, 0}},
      {"59m59.5s_to_the_next_degree", 3599.5, {1, 0, 0}},
      {"84°50′35″", 84 * 3600 + 50 * 60 + 35.2, {84, 50, 35}},
      {"359°59′59.4″", 1295999.4, {359, 59, 59}},
      {"359°59′59.6″_to_north", 1295999.6, {0, 0, 0}},
      {"359°59′59.5″_to_north", 1295999.5, {0, 0, 0}},
      {"a_full_turn", 1296000, {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(koordel::survey::dmsOfSeconds(c.seconds), c.dms) << c.name;
  // The rounding under it, which a C library's llround may get wrong just below a half.
  EXPECT_EQ(koordel::survey::roundedHalfUp(0.49999999999999994), 0);
  EXPECT_EQ(koordel::survey::roundedHalfUp(0.5), 1);
  EXPECT_EQ(koordel::survey::roundedHalfUp(2.5), 3);
  EXPECT_EQ(koordel::survey::roundedHalfUp(4503599627370495.5), 4503599627370496);
  EXPECT_EQ(koordel::survey::roundedHalfUp(0.0), 0);
  EXPECT_EQ(koordel::survey::dmsText({84, 50, 35}), "84°50′35″");
  EXPECT_EQ(koordel::survey::dmsText({0, 0, 0}), "0°00′00″");
  EXPECT_EQ(koordel::survey::dmsText({359, 9, 5}), "359°09′05″");
}

TEST(Length, HalvesAreDecidedExactly) {
  const struct {
    const char* name;
    Mm to;
    int decimals;
    std::int64_t units;
  } cases[] = {
      // 12.345 m along an axis is a half exactly: away from zero, whatever the double.
      {"half_along_x", {12345, 0}, 2, 1235},
      {"half_along_y", {0, -12345}, 2, 1235},
      {"below_half", {12344, 0}, 2, 1234},
      {"to_whole_metres", {12500, 0}, 0, 13},
      {"to_decimetres", {12449, 0}, 1, 124},
      {"millimetres_as_they_are", {12345, 0}, 3, 12345},
      {"triangle_30_40_50", {30000, 40000}, 2, 5000},
      // sqrt(2) m is 1.41421356...
      {"diagonal_of_a_metre", {1000, 1000}, 2, 141},
      {"diagonal_of_a_metre_in_mm", {1000, 1000}, 3, 1414},
      // sqrt(0.005^2 + 0.0^2): a side of 5 mm is half of a centimetre.
      {"five_millimetres", {5, 0}, 2, 1},
      {"four_millimetres", {4, 0}, 2, 0},
      {"nothing", {0, 0}, 2, 0},
      // 1000 km across: the arithmetic stays exact far from the origin.
      {"a_thousand_kilometres", {600000005, 800000000}, 2, 100000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(koordel::survey::roundedLength({0, 0}, c.to, c.decimals), c.units) << c.name;
  // √(3² + 4²) = 5, moved anywhere.
  EXPECT_EQ(koordel::survey::roundedLength({593182380, 2325776490}, {593182383, 2325776494}, 3), 5);
}

TEST(Numbers, MillimetresAsTheListPrintsThem) {
  EXPECT_EQ(koordel::survey::millimetresOf(593182.385), 593182385);
  EXPECT_EQ(koordel::survey::millimetresOf(-3861.314), -3861314);
  EXPECT_EQ(koordel::survey::millimetresOf(0.0625), 63);     // halves away from zero
  EXPECT_EQ(koordel::survey::millimetresOf(-0.0004), 0);     // "-0.000"
  EXPECT_EQ(koordel::survey::millimetresOf(1e9), 1000000000000);
  EXPECT_EQ(koordel::survey::millimetresOf(1.5e9), std::nullopt);
  EXPECT_EQ(koordel::survey::millimetresOf(std::nan("")), std::nullopt);
  EXPECT_EQ(koordel::survey::millimetresOf(-INFINITY), std::nullopt);

  EXPECT_EQ(koordel::survey::decimalText(-1234, 2, ','), "-12,34");
  EXPECT_EQ(koordel::survey::decimalText(5, 2, ','), "0,05");
  EXPECT_EQ(koordel::survey::decimalText(0, 3, '.'), "0.000");
  EXPECT_EQ(koordel::survey::decimalText(7, 0, ','), "7");
  EXPECT_EQ(koordel::survey::roundedQuotient(-5, 10), -1);
  EXPECT_EQ(koordel::survey::roundedQuotient(-4, 10), 0);
  EXPECT_EQ(koordel::survey::roundedQuotient(593182385, 10), 59318239);
}

struct ShapeCase {
  const char* name;
  std::vector<Mm> ring;  // millimetres
  bool crosses;
  std::int64_t area;     // square metres, where it does not cross
};

TEST(Shapes, AreaAndCrossing) {
  const ShapeCase cases[] = {
      {"square_100m", {{0, 0}, {0, 100000}, {-100000, 100000}, {-100000, 0}}, false, 10000},
      {"triangle_30_40_50", {{0, 0}, {30000, 0}, {0, 40000}}, false, 600},
      // 20 × 10 less a 10 × 5 corner: 150 m².
      {"l_shape", {{0, 0}, {20000, 0}, {20000, 5000}, {10000, 5000}, {10000, 10000}, {0, 10000}}, false, 150},
      {"bow_tie", {{0, 0}, {10000, 10000}, {10000, 0}, {0, 10000}}, true, 0},
      {"touches_itself_at_a_vertex", {{0, 0}, {10000, 0}, {10000, 10000}, {0, 0}, {-10000, 0}, {-10000, -10000}}, true, 0},
      {"runs_back_along_itself", {{0, 0}, {10000, 0}, {5000, 0}, {5000, 5000}}, true, 0},
      {"collinear_three", {{0, 0}, {10000, 0}, {20000, 0}}, true, 0},
      {"a_repeated_point_is_one", {{0, 0}, {0, 100000}, {0, 100000}, {-100000, 100000}, {-100000, 0}}, false, 10000},
      {"a_closing_point_is_the_first", {{0, 0}, {0, 100000}, {-100000, 100000}, {-100000, 0}, {0, 0}}, false, 10000},
      // A vertex on another side, and two vertical sides over each other.
      {"vertex_on_a_side", {{0, 0}, {10000, 0}, {10000, 10000}, {5000, 0}, {0, 10000}}, true, 0},
      {"runs_back_along_x", {{0, 0}, {0, 10000}, {5000, 10000}, {5000, 0}, {5000, 20000}, {6000, 20000}, {6000, -1000}},
       true, 0},
      // Half a square metre rounds up: 1 m × 1 m / 2.
      {"half_a_square_metre", {{0, 0}, {1000, 0}, {0, 1000}}, false, 1},
      {"just_below_a_half", {{0, 0}, {1000, 0}, {0, 999}}, false, 0},
  };
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(koordel::survey::selfCrossing(c.ring, true), c.crosses) << c.name;
    if (!c.crosses) {
      EXPECT_EQ(koordel::survey::areaSquareMetres(koordel::survey::distinctVertices(c.ring, true)), c.area) << c.name;
    }
  }
  // The sign of the area tells the way round.
  const std::vector<Mm> square = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  EXPECT_GT(koordel::survey::twiceArea(square), 0);
  const std::vector<Mm> back(square.rbegin(), square.rend());
  EXPECT_LT(koordel::survey::twiceArea(back), 0);
  EXPECT_EQ(koordel::survey::areaSquareMetres(back), 1);
  // A path need not come back: an open L crosses nothing, an open Z across itself does.
  EXPECT_FALSE(koordel::survey::selfCrossing(std::vector<Mm>{{0, 0}, {0, 10}, {10, 10}}, false));
  EXPECT_TRUE(koordel::survey::selfCrossing(std::vector<Mm>{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, false));
  EXPECT_FALSE(koordel::survey::selfCrossing(std::vector<Mm>{{5, 5}}, true));
  EXPECT_TRUE(koordel::survey::selfCrossing(std::vector<Mm>{{5, 5}, {6, 6}}, true));  // there and back
  EXPECT_FALSE(koordel::survey::selfCrossing(std::vector<Mm>{{5, 5}, {6, 6}}, false));
}

// The plain test: every pair of sides, by the same rules for neighbours.
int orient(Mm a, Mm b, Mm c) {
  const long long v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return (v > 0) - (v < 0);
}
bool onSegment(Mm a, Mm b, Mm c) {
  return orient(a, b, c) == 0 && std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
         c.y <= std::max(a.y, b.y);
}
bool crossesByPairs(const std::vector<Mm>& v) {
  const std::vector<Mm> d = koordel::survey::distinctVertices(v, true);
  const std::size_t n = d.size();
  if (n < 2) return false;
  if (n == 2) return true;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const Mm a = d[i], b = d[(i + 1) % n], c = d[j], e = d[(j + 1) % n];
      if (j == i + 1) {
        if (onSegment(a, b, e) || onSegment(c, e, a)) return true;
      } else if (i == 0 && j == n - 1) {
        if (onSegment(a, b, c) || onSegment(c, e, b)) return true;
      } else {
        const int o1 = orient(a, b, c), o2 = orient(a, b, e), o3 = orient(c, e, a), o4 = orient(c, e, b);
        if ((o1 * o2 < 0 && o3 * o4 < 0) || onSegment(a, b, c) || onSegment(a, b, e) || onSegment(c, e, a) ||
            onSegment(c, e, b))
          return true;
      }
    }
  return false;
}

// Rings on a small grid, where vertices repeat, sides stand on one line and touch at
// ends all the time: the sweep says what the pairs say.
TEST(Shapes, TheSweepAgreesWithEveryPair) {
  std::mt19937 random(20240504);
  int crossing = 0, simple = 0;
  for (int round = 0; round < 40000; ++round) {
    const int grid = round % 3 == 0 ? 3 : round % 3 == 1 ? 6 : 40;
    std::uniform_int_distribution<int> coordinate(0, grid);
    std::uniform_int_distribution<int> size(2, round % 5 == 0 ? 30 : 7);
    std::vector<Mm> ring(static_cast<std::size_t>(size(random)));
    for (Mm& p : ring) p = {coordinate(random), coordinate(random)};
    const bool expected = crossesByPairs(ring);
    ASSERT_EQ(koordel::survey::selfCrossing(ring, true), expected) << "round " << round;
    (expected ? crossing : simple) += 1;
  }
  // Both answers came up often enough to mean something.
  EXPECT_GT(simple, 1000);
  EXPECT_GT(crossing, 1000);
}

// A long simple ring, and the same with one crossing put in near its end: a star of
// many points round a centre, whose order by angle makes it simple.
TEST(Shapes, LongRings) {
  std::vector<Mm> star;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * 3.141592653589793 * i / n;
    const double r = i % 2 ? 500000000.0 : 400000000.0;
    star.push_back({std::llround(r * std::cos(a)), std::llround(r * std::sin(a))});
  }
  EXPECT_FALSE(koordel::survey::selfCrossing(star, true));
  std::swap(star[n - 10], star[n - 12]);
  EXPECT_TRUE(koordel::survey::selfCrossing(star, true));
}

}  // namespace
