/*
 * Turns plot points into a catalogue of sides, perimeter and area, and lays that out as table
 * rows. catalogueOf drops a repeated closing point before it measures anything, so sides,
 * perimeter and area all rest on the same points. Rows point into the catalogue, which must
 * outlive them with its vectors unchanged.
 */
#include "survey/catalogue.h"

#include <cmath>
#include <utility>

namespace koordel::survey {

namespace {

// Millimetres in one unit of the last decimal: 10 for 2 decimals, 1000 for none.
std::int64_t unitOf(int decimals) {
  std::int64_t unit = 1;
  for (int k = decimals; k < 3; ++k) unit *= 10;
  return unit;
}

// `area` is written only when the finding is Given; otherwise the caller's value stays.
AreaFinding findingOf(const std::vector<PlotPoint>& points, bool closed, std::int64_t& area) {
  if (!closed) return AreaFinding::Open;
  std::vector<Mm> ring;
  ring.reserve(points.size());
  for (const PlotPoint& p : points) ring.push_back(p.at);
  const std::vector<Mm> distinct = distinctVertices(ring, true);
  if (distinct.size() < 3) return AreaFinding::TooFewPoints;
  if (selfCrossing(distinct, true)) return AreaFinding::SelfCrossing;
  area = areaSquareMetres(distinct);
  return AreaFinding::Given;
}

}  // namespace

std::int64_t coordinateUnits(std::int64_t mm, int decimals) { return roundedQuotient(mm, unitOf(decimals)); }

Catalogue catalogueOf(std::vector<PlotPoint> points, bool closed, int decimals) {
  Catalogue c;
  c.closed = closed;
  c.decimals = decimals;
  if (closed && points.size() > 1 && points.back().name == points.front().name && points.back().at == points.front().at)
    points.pop_back();
  c.points = std::move(points);
  const std::size_t n = c.points.size();
  const std::size_t sides = n < 2 ? 0 : closed ? n : n - 1;
  double perimeter = 0;
  for (std::size_t i = 0; i < sides; ++i) {
    const std::size_t j = (i + 1) % n;
    const Mm a = c.points[i].at, b = c.points[j].at;
    const std::optional<double> bearing = bearingSeconds(a, b);
    c.sides.push_back(Side{i, j, roundedLength(a, b, decimals),
                           bearing ? std::optional<Dms>(dmsOfSeconds(*bearing)) : std::nullopt});
    perimeter += lengthMm(a, b);
  }
  // Rounded once, after summing unrounded lengths: at 2 decimals three sides of 14 mm show as 1
  // each, yet the perimeter is 42 mm, shown as 4.
  c.perimeter = roundedHalfUp(perimeter / static_cast<double>(unitOf(decimals)));
  c.areaFinding = findingOf(c.points, closed, c.area);
  return c;
}

std::vector<Row> rowsOf(const Catalogue& c) {
  std::vector<Row> rows;
  rows.reserve(c.points.size() + 1);
  for (std::size_t i = 0; i < c.points.size(); ++i)
    rows.push_back(Row{&c.points[i], i < c.sides.size() ? &c.sides[i] : nullptr});
  if (c.closed && c.points.size() > 1) rows.push_back(Row{&c.points.front(), nullptr});
  return rows;
}

}  // namespace koordel::survey
