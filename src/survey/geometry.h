#pragma once
// The plane geometry of a plot: sides, their lengths and bearings, the area and whether
// the contour crosses itself. Points are held in whole millimetres, the 3 decimals that
// a list prints, so that differences, the area and the crossing test are exact integer
// arithmetic; only a length's square root and a bearing's arc tangent are doubles, and
// their rounding to what a document prints is checked exactly where it can be.
//
// X is northing, Y easting, as in the lists: a bearing (дирекционный угол) runs from
// grid north, the X axis, clockwise through east, the Y axis.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace koordel::survey {

// 128 bits: the products of two differences of millimetres, and their sums.
__extension__ typedef __int128 Wide;

// A plane point in millimetres.
struct Mm {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const Mm&, const Mm&) = default;
};

// The largest coordinate (metres, either sign) the arithmetic below takes: with it, the
// widest product in the crossing test stays below 2^127.
inline constexpr double kMaxCoordinate = 1e9;

// The millimetres of `metres` as the lists print it: the 3 decimals of its fixed number,
// halves away from zero; none for a value beyond kMaxCoordinate or not finite.
std::optional<std::int64_t> millimetresOf(double metres);

// `v` (within 2^52) rounded to a whole number, halves up.
std::int64_t roundedHalfUp(double v);

// `v` divided by `unit` (> 0), halves away from zero.
std::int64_t roundedQuotient(std::int64_t v, std::int64_t unit);

// A count of units of 10^-decimals as a document prints it: "-12,34" for -1234 with 2
// decimals and a comma; no sign when it is zero.
std::string decimalText(std::int64_t units, int decimals, char mark);

// The length of the side from `a` to `b` in millimetres.
double lengthMm(Mm a, Mm b);
// The length in units of 10^-decimals metre (decimals 0 to 3), halves away from zero,
// decided exactly: a side of 12.345 m along an axis gives 12.35 with 2 decimals.
std::int64_t roundedLength(Mm a, Mm b, int decimals);

// Seconds of arc in a full turn.
inline constexpr std::int64_t kTurn = 360 * 3600;

// The bearing of the side from `a` to `b` in seconds of arc, in [0, kTurn); none for a
// side of zero length. The four axis directions are exact.
std::optional<double> bearingSeconds(Mm a, Mm b);

// An angle in whole degrees, minutes and seconds.
struct Dms {
  int degrees = 0;  // 0 to 359
  int minutes = 0;  // 0 to 59
  int seconds = 0;  // 0 to 59
  friend bool operator==(const Dms&, const Dms&) = default;
};
// `seconds` of arc rounded to whole seconds, halves up, and taken into one
// turn: the rounding carries into minutes and degrees, and a full turn is 0°00′00″.
Dms dmsOfSeconds(double seconds);
// As documents write it: 84°50′35″, 0°00′00″.
std::string dmsText(const Dms& a);

// Twice the signed area of the ring `v` (the last vertex joined to the first) in mm²,
// positive when the vertices run counterclockwise in the X-Y plane (X to Y).
Wide twiceArea(std::span<const Mm> v);
// The area of the ring in whole square metres, halves up.
std::int64_t areaSquareMetres(std::span<const Mm> v);

// The vertices with each run of equal neighbours taken once (and, for a ring, a last
// vertex equal to the first left out): the contour's shape without sides of zero length.
std::vector<Mm> distinctVertices(std::span<const Mm> v, bool ring);

// True when the contour through `v` (a ring when `ring`, else an open path) touches or
// crosses itself: two sides that are not neighbours meet, or two neighbours overlap
// beyond their common vertex. Sides of zero length are not sides. A sweep over the
// sides' ends, O(n log n) in time and O(n) in memory (Shamos and Hoey).
bool selfCrossing(std::span<const Mm> v, bool ring);

}  // namespace koordel::survey
