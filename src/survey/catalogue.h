#pragma once
// A coordinate catalogue of a plot: its points in list order, the side from each to the
// next with its length and bearing, the perimeter and the area, as the documents made
// of a list print them. The numbers are worked out once here, in the units a document
// prints, so that its text, spreadsheet and drawing all say the same.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "survey/geometry.h"

namespace koordel::survey {

// A point as a document shows it.
struct PlotPoint {
  std::string name;  // UTF-8: the name field without its padding
  Mm at;
  long line = 0;     // its line in the list, for messages
};

struct Side {
  std::size_t from = 0, to = 0;  // the points it joins
  std::int64_t length = 0;       // in units of 10^-decimals metre
  std::optional<Dms> bearing;    // none for a side of zero length
};

// Why a catalogue gives no area.
enum class AreaFinding {
  Given,         // it does
  Open,          // the contour is not closed
  TooFewPoints,  // fewer than three points apart from each other
  SelfCrossing,  // the contour crosses or touches itself
};

struct Catalogue {
  bool closed = true;
  int decimals = 2;
  // In list order. A closed contour whose last point repeats its first (the same name
  // and X, Y) has it once: the repeat is no side of zero length.
  std::vector<PlotPoint> points;
  // From each point to the next, and for a closed contour from the last to the first.
  std::vector<Side> sides;
  std::int64_t perimeter = 0;  // the sum of the lengths, in units as they are
  AreaFinding areaFinding = AreaFinding::Given;
  std::int64_t area = 0;       // square metres, where given
};

// `decimals`: 0 to 3, for the lengths and the perimeter.
Catalogue catalogueOf(std::vector<PlotPoint> points, bool closed, int decimals);

// A coordinate in the catalogue's units, halves away from zero.
std::int64_t coordinateUnits(std::int64_t mm, int decimals);

// One line of a catalogue's table: a point, and the side that leaves it if any. A
// closed contour ends with its first point again, with no side, as the graphic
// description of a boundary draws it.
struct Row {
  const PlotPoint* point;
  const Side* side;  // null for none
};
std::vector<Row> rowsOf(const Catalogue& c);

}  // namespace koordel::survey
