#include "convert/transform.h"

namespace koordel {

// Given by their decimal text rather than as long double literals, whose precision
// differs between platforms; constinit keeps them ready before any other initialiser.
constinit const Transform kMskToCity = {
    {Extended::decimal("-461274.3717617724"), Extended::decimal("1.0000261619"), Extended::decimal("-0.0066777369")},
    {Extended::decimal("-2333673.1467393124"), Extended::decimal("0.0066812836"), Extended::decimal("1.0000310102")},
};

constinit const Transform kCityToMsk = {
    {Extended::decimal("476823.7959288957"), Extended::decimal("0.9999292286"), Extended::decimal("0.0066770572")},
    {Extended::decimal("2330415.0851960499"), Extended::decimal("-0.0066806036"), Extended::decimal("0.9999243809")},
};

double applyRow(const AffineRow& row, double x, double y) {
  const Extended p = Extended::of(x) * row.fx;
  const Extended s = p + row.c;
  const Extended q = Extended::of(y) * row.fy;
  const Extended r = s + q;
  return r.toDouble();
}

PlanePoint apply(const Transform& t, double x, double y) { return {applyRow(t.x, x, y), applyRow(t.y, x, y)}; }

}  // namespace koordel
