// The systems' way to WGS 84 against PROJ's own command-line program cs2cs, given the
// CRS as GIS users write it (+towgs84 in the position-vector convention), and the
// published variant with the rotations' signs reversed, which puts points about 16 m
// off. Where cs2cs is installed the expectation is computed by it; the table below,
// taken from cs2cs of PROJ 9.1.1, stands in where it is not (the Windows tests under
// Wine) and is itself checked against cs2cs where it runs.
#include <gtest/gtest.h>
#include <proj.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "convert/transform.h"
#include "geodesy/systems.h"
#include "geodesy/wgs84.h"

namespace {

using koordel::geodesy::PlaneSystem;
using koordel::geodesy::Wgs84;

constexpr const char* kMskTowgs84 =
    "+proj=tmerc +lat_0=0 +lon_0=61d02 +k=1 +x_0=2300000 +y_0=-5509414.7 +ellps=krass "
    "+towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs +type=crs";
constexpr const char* kMskReversed =
    "+proj=tmerc +lat_0=0 +lon_0=61d02 +k=1 +x_0=2300000 +y_0=-5509414.7 +ellps=krass "
    "+towgs84=23.57,-140.95,-79.8,0,-0.35,-0.79,-0.22 +units=m +no_defs +type=crs";

struct LatLon {
  double lat, lon;
};

struct TestPoint {
  const char* name;
  double x, y;      // MSK 74-2, as the test list converted gives them
  LatLon wgs84;     // cs2cs with kMskTowgs84
  LatLon reversed;  // cs2cs with kMskReversed
};

const TestPoint kTestPoints[] = {
    {"pp1111", 593182.380, 2325776.490, {55.046974129563, 61.435309582751}, {55.047066885792, 61.435113368542}},
    {"vrt_1234", 594445.470, 2325696.300, {55.058324039900, 61.434168295116}, {55.058416799290, 61.433972180681}},
    {"ctpp_321", 594748.920, 2326545.950, {55.061005325188, 61.447492405148}, {55.061098044899, 61.447296345647}},
    {"123", 594168.040, 2326359.540, {55.055797429845, 61.444521675970}, {55.055890158498, 61.444325562612}},
};

// The test points as cs2cs transforms them with `crs`; none where cs2cs is not there.
std::optional<std::vector<LatLon>> cs2cs(const char* crs) {
#ifdef _WIN32
  (void)crs;
  return std::nullopt;
#else
  std::string input;
  for (const TestPoint& p : kTestPoints) input += std::to_string(p.y) + " " + std::to_string(p.x) + "\\n";
  // The CRS in quotes without its plus signs: cs2cs takes "+..." words as its old syntax.
  std::string words = crs;
  for (std::size_t at; (at = words.find(" +")) != std::string::npos;) words.replace(at, 2, " ");
  if (words.front() == '+') words.erase(0, 1);
  const std::string command = "command -v cs2cs >/dev/null && printf '" + input + "' | cs2cs -d 12 '" + words +
                              "' EPSG:4326 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::vector<LatLon> got;
  double lat = 0, lon = 0, h = 0;
  while (std::fscanf(pipe, "%lf %lf %lf", &lat, &lon, &h) == 3) got.push_back({lat, lon});
  ::pclose(pipe);
  if (got.size() != std::size(kTestPoints)) return std::nullopt;
  return got;
#endif
}

// Metres between two nearby points, on a sphere of the Earth's mean radius: enough to
// tell 16 m from a millimetre.
double metresBetween(LatLon a, LatLon b) {
  constexpr double kRadius = 6371000.0, kDegree = 3.14159265358979323846 / 180.0;
  const double north = (a.lat - b.lat) * kDegree * kRadius;
  const double east = (a.lon - b.lon) * kDegree * kRadius * std::cos(a.lat * kDegree);
  return std::hypot(north, east);
}

std::vector<LatLon> koordelOf(PlaneSystem system, const std::vector<std::array<double, 2>>& points) {
  std::vector<double> x, y;
  for (const auto& p : points) {
    x.push_back(p[0]);
    y.push_back(p[1]);
  }
  const Wgs84 wgs84(system);
  EXPECT_EQ(wgs84.toWgs84(x.data(), y.data(), x.size()), x.size());
  std::vector<LatLon> out;
  for (std::size_t i = 0; i < x.size(); ++i) out.push_back({x[i], y[i]});
  return out;
}

std::vector<LatLon> koordelOfTestPoints() {
  std::vector<std::array<double, 2>> points;
  for (const TestPoint& p : kTestPoints) points.push_back({p.x, p.y});
  return koordelOf(PlaneSystem::Msk742, points);
}

TEST(Wgs84, TheTestPointsLieWhereCs2csPutsThem) {
  const std::vector<LatLon> got = koordelOfTestPoints();
  const std::optional<std::vector<LatLon>> live = cs2cs(kMskTowgs84);
  if (!live) std::printf("cs2cs is not here: the stored table stands in\n");
  for (std::size_t i = 0; i < got.size(); ++i) {
    const TestPoint& p = kTestPoints[i];
    const LatLon expected = live ? (*live)[i] : p.wgs84;
    EXPECT_NEAR(got[i].lat, expected.lat, 1e-8) << p.name;
    EXPECT_NEAR(got[i].lon, expected.lon, 1e-8) << p.name;
    std::printf("%-8s %.10f %.10f, off cs2cs by %.1e and %.1e degrees\n", p.name, got[i].lat, got[i].lon,
                got[i].lat - expected.lat, got[i].lon - expected.lon);
    // They lie near Chelyabinsk, where the test list's points are.
    EXPECT_NEAR(got[i].lat, 55.05, 0.02) << p.name;
    EXPECT_NEAR(got[i].lon, 61.44, 0.02) << p.name;
    if (live) {
      EXPECT_NEAR(p.wgs84.lat, (*live)[i].lat, 1e-11) << "the stored table is out of date: " << p.name;
      EXPECT_NEAR(p.wgs84.lon, (*live)[i].lon, 1e-11) << "the stored table is out of date: " << p.name;
    }
  }
}

TEST(Wgs84, TheRotationsHaveTheSignsThatPutThePointsRight) {
  const std::vector<LatLon> got = koordelOfTestPoints();
  const std::optional<std::vector<LatLon>> live = cs2cs(kMskReversed);
  for (std::size_t i = 0; i < got.size(); ++i) {
    const TestPoint& p = kTestPoints[i];
    const LatLon reversed = live ? (*live)[i] : p.reversed;
    if (live) {
      EXPECT_NEAR(p.reversed.lat, reversed.lat, 1e-11) << "the stored table is out of date: " << p.name;
    }
    const double trap = metresBetween(got[i], reversed);
    std::printf("%-8s the reversed signs put it %.2f m off\n", p.name, trap);
    EXPECT_GT(trap, 14.0) << p.name;
    EXPECT_LT(trap, 18.0) << p.name;
    EXPECT_LT(metresBetween(got[i], p.wgs84), 0.001) << p.name;
  }
}

// The city system goes through the window's formula to MSK 74-2 first: the test list
// in the city system lies where the test list converted to MSK does, to the
// millimetre that the converted list is written with.
TEST(Wgs84, TheCitySystemLiesWhereItsConversionToMskDoes) {
  const std::vector<std::array<double, 2>> city = {
      {116392.604, -3861.314}, {117656.262, -3933.068}, {117954.046, -3081.364}, {117374.396, -3271.661}};
  const std::vector<LatLon> got = koordelOf(PlaneSystem::City, city);
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_LT(metresBetween(got[i], kTestPoints[i].wgs84), 0.001) << kTestPoints[i].name;
}

// A GIS that reads the city system's definition finds the same places as Koordel:
// PROJ inverts the formula from MSK 74-2 to the city system, which Koordel's formula the
// other way matches to a fraction of a millimetre.
TEST(Wgs84, TheCitySystemsDefinitionAgreesWithKoordel) {
  PJ_CONTEXT* ctx = proj_context_create();
  proj_context_set_enable_network(ctx, 0);
  PJ* op = proj_create_crs_to_crs(ctx, koordel::geodesy::definitionWkt(PlaneSystem::City).c_str(), "EPSG:4326",
                                  nullptr);
  ASSERT_NE(op, nullptr);
  std::mt19937_64 random(74);
  std::uniform_real_distribution<double> north(60000, 180000), east(-60000, 60000);
  std::vector<std::array<double, 2>> city;
  for (int i = 0; i < 1000; ++i) city.push_back({north(random), east(random)});
  const std::vector<LatLon> got = koordelOf(PlaneSystem::City, city);
  double worst = 0;
  for (std::size_t i = 0; i < city.size(); ++i) {
    const PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(city[i][1], city[i][0], 0, 0));
    worst = std::max(worst, metresBetween(got[i], {c.xy.x, c.xy.y}));
  }
  std::printf("the city system's definition and Koordel: %.3f mm apart at most\n", worst * 1000);
  EXPECT_LT(worst, 0.001);
  proj_destroy(op);
  proj_context_destroy(ctx);
}

// Every zone's definition is one that PROJ takes, and its central meridian at the false
// easting is where the zone says (the datum shift moves it by a few arc-seconds).
TEST(Wgs84, EveryMskZonesDefinitionHasItsCentralMeridian) {
  const struct {
    int zone;
    double meridian, easting;
  } zones[] = {{1, 58.0 + 2.0 / 60, 1300000}, {2, 61.0 + 2.0 / 60, 2300000}, {3, 64.0 + 2.0 / 60, 3300000}};
  PJ_CONTEXT* ctx = proj_context_create();
  proj_context_set_enable_network(ctx, 0);
  for (const auto& z : zones) {
    PJ* op = proj_create_crs_to_crs(ctx, koordel::geodesy::mskZoneWkt(z.zone).c_str(), "EPSG:4326", nullptr);
    ASSERT_NE(op, nullptr) << z.zone;
    const PJ_COORD c = proj_trans(op, PJ_FWD, proj_coord(z.easting, 600000, 0, 0));
    EXPECT_NEAR(c.xy.y, z.meridian, 0.002) << z.zone;
    EXPECT_NEAR(c.xy.x, 55.1, 0.1) << z.zone;
    proj_destroy(op);
  }
  proj_context_destroy(ctx);
  EXPECT_THROW(koordel::geodesy::mskZoneWkt(4), std::logic_error);
}

TEST(Wgs84, BackFromWgs84ToBothSystems) {
  std::vector<double> lat, lon;
  for (const TestPoint& p : kTestPoints) {
    lat.push_back(p.wgs84.lat);
    lon.push_back(p.wgs84.lon);
  }
  std::vector<double> lat2 = lat, lon2 = lon;
  ASSERT_EQ(Wgs84(PlaneSystem::Msk742).fromWgs84(lat.data(), lon.data(), lat.size()), lat.size());
  ASSERT_EQ(Wgs84(PlaneSystem::City).fromWgs84(lat2.data(), lon2.data(), lat2.size()), lat2.size());
  const double city[][2] = {{116392.604, -3861.314}, {117656.262, -3933.068}, {117954.046, -3081.364}, {117374.396, -3271.661}};
  for (std::size_t i = 0; i < lat.size(); ++i) {
    EXPECT_NEAR(lat[i], kTestPoints[i].x, 0.0005) << kTestPoints[i].name;
    EXPECT_NEAR(lon[i], kTestPoints[i].y, 0.0005) << kTestPoints[i].name;
    EXPECT_NEAR(lat2[i], city[i][0], 0.001) << kTestPoints[i].name;
    EXPECT_NEAR(lon2[i], city[i][1], 0.001) << kTestPoints[i].name;
  }
}

TEST(Wgs84, APointPROJCannotPlaceIsTold) {
  // An easting a world away; PROJ gives infinities for it.
  std::vector<double> x = {593182.380, 593182.380, 593182.380}, y = {2325776.490, 1e30, 2325776.490};
  EXPECT_EQ(Wgs84(PlaneSystem::Msk742).toWgs84(x.data(), y.data(), x.size()), 1u);
}

}  // namespace
