#include "convert/transform.h"

namespace koordel {

const Transform kMskToCity = {
    {Extended(-461274.3717617724L), Extended(1.0000261619L), Extended(-0.0066777369L)},
    {Extended(-2333673.1467393124L), Extended(0.0066812836L), Extended(1.0000310102L)},
};

const Transform kCityToMsk = {
    {Extended(476823.7959288957L), Extended(0.9999292286L), Extended(0.0066770572L)},
    {Extended(2330415.0851960499L), Extended(-0.0066806036L), Extended(0.9999243809L)},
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
