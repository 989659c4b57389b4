#pragma once
// The text files that put a list on a map, in WGS 84 latitude and longitude:
//   KML (Google Earth, Yandex maps): one placemark a point, its name, Z as the altitude
//     and in its description, and the contour through the points in their order as a
//     polygon when there are at least three; the document's description names the
//     system the list was in.
//   GeoJSON (RFC 7946): one Point feature a point, longitude and latitude with 8
//     decimals, the name and Z as properties.
//   CSV: the count alone on the first line, then name;latitude;longitude;Z, the angles
//     in decimal degrees with 8 decimals or as degrees, minutes and seconds with 4
//     decimals of a second; UTF-8 with a byte-order mark, so that a spreadsheet takes
//     the names' letters as they are.
// All are UTF-8: a name (its field without the blanks at its ends) of a list that is not
// UTF-8 as a whole goes in as the Windows-1251 letters its bytes are.
//
// A file is written in parts, the head, the points a batch at a time and the tail, so
// that blocks of a long list can be made side by side and still give the very bytes of
// the whole list written in one go.
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/bytes.h"
#include "formats/code_page.h"
#include "formats/list_reader.h"
#include "formats/text_reader.h"
#include "geodesy/systems.h"
#include "geodesy/wgs84.h"

namespace koordel::geodesy {

enum class MapFormat { Kml, GeoJson, Csv };

struct MapOptions {
  MapFormat format = MapFormat::GeoJson;
  PlaneSystem system = PlaneSystem::Msk742;  // the system the list is in
  TextCoding coding = TextCoding::Utf8;      // how the list's names are read
  bool dms = false;                          // CSV: degrees, minutes and seconds
  bool decimalComma = false;                 // CSV: a decimal comma in the numbers
  std::string title;                         // KML: the document's name, UTF-8 (the list's file)
};

// A point of the list placed in WGS 84.
struct MapPoint {
  std::string name;  // UTF-8, as the file takes it
  double lat = 0.0;  // degrees
  double lon = 0.0;  // degrees
  double z = 0.0;    // metres, as the list has it
};

// A point's name as the map files take it: its field without the blanks at its ends, in
// UTF-8, read by `coding`.
std::string pointName(std::string_view field, TextCoding coding);

// A point that PROJ could not place (one far outside the region, or a number that is no
// coordinate at all): the list's line, the name as UTF-8 and the coordinates.
class Unplaced : public std::runtime_error {
 public:
  Unplaced(long line, const std::string& name, double x, double y);
  long line() const { return line_; }

 private:
  long line_;
};

// The points of a list, read and placed a batch at a time.
class PointPlacer {
 public:
  PointPlacer(const Wgs84& wgs84, TextCoding coding) : wgs84_(wgs84), coding_(coding) {}
  // The next `most` points of `list` (reading from `in`) or as many as are left,
  // placed; empty at the end. A number that does not read is the reader's
  // InvalidInput, a point that cannot be placed Unplaced; `firstLine` is the line of
  // `in` that counts as the list's line 1, for a part of a list read on its own.
  const std::vector<MapPoint>& next(ListReader& list, TextReader& in, std::size_t most, long firstLine = 1);

 private:
  const Wgs84& wgs84_;
  TextCoding coding_;
  std::vector<MapPoint> points_;
  std::vector<double> x_, y_;
  std::vector<long> lines_;
};

// The parts. `first` tells whether a batch's points are the first of the file, which
// the separator between GeoJSON features needs.
std::string mapHead(const MapOptions& o, std::int32_t count);
void appendMapPoints(std::string& out, const MapOptions& o, std::span<const MapPoint> points, bool first);
// KML: the contour's coordinates, a batch at a time, between its head and its tail;
// the tail closes the ring at the first point.
bool hasContour(const MapOptions& o, std::uint64_t points);
std::string contourHead();
void appendContour(std::string& out, std::span<const MapPoint> points);
std::string contourTail(const MapPoint& first);
std::string mapTail(const MapOptions& o);

// The whole file of the list that `openList` reads from its start each time it is called
// (KML reads it twice, the placemarks and then the contour), written to `out` (not
// closed).
void writeMapFile(const MapOptions& o, const std::function<TextReader()>& openList, ByteSink& out);

// The points of one batch.
inline constexpr std::size_t kMapBatch = 4096;

// An angle in degrees written with 8 decimals, or as degrees, minutes and seconds with 4
// decimals of a second: 55°02′49.1069″ (a carry goes up: 59.99996″ is the next minute).
void appendAngle(std::string& out, double degrees, bool dms, bool decimalComma);

}  // namespace koordel::geodesy
