#pragma once
// The two affine transforms between the Chelyabinsk city system (used before 2023) and
// MSK 74 zone 2. Coordinates are in metres; X is northing, Y easting, as in the lists.
//
// Each output coordinate is c + fX * X + fY * Y, evaluated with a 64-bit significand in
// this order, every step rounded to nearest: p = X * fX, s = p + c, q = Y * fY,
// r = s + q; the result is r rounded to a double. The coefficients are held as the
// extended values nearest to their decimal text.
#include "arithmetic/extended.h"

namespace koordel {

struct AffineRow {
  Extended c;   // constant (metres)
  Extended fx;  // factor of X (dimensionless)
  Extended fy;  // factor of Y (dimensionless)
};

struct Transform {
  AffineRow x;  // gives X'
  AffineRow y;  // gives Y'
};

// MSK 74-2 to the city system.
extern const Transform kMskToCity;
// The city system to MSK 74-2.
extern const Transform kCityToMsk;

struct PlanePoint {
  double x;
  double y;
};

double applyRow(const AffineRow& row, double x, double y);
PlanePoint apply(const Transform& t, double x, double y);

}  // namespace koordel
