#include "geodesy/map_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "formats/numbers.h"

namespace koordel::geodesy {

namespace {

// A coordinate as a message shows it: the shortest text that reads back as it, so that
// a wild one (1e300) is no screen of digits.
std::string numberText(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Text inside an XML element. XML 1.0 has no way at all to hold a control character,
// not even as a reference: each is shown as its Unicode control picture (a tab as ␉),
// so that a name keeps a mark of every byte it has.
void appendXml(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    // U+2400 + b, and U+2421 for DEL, in UTF-8.
    else if (b < 0x20 && c != '\t') out += {'\xE2', '\x90', static_cast<char>(0x80 + b)};
    else if (b == 0x7F) out += "\xE2\x90\xA1";
    else out += c;
  }
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

// A name as one CSV field: in double quotes, its quotes doubled, where it holds the
// separator or a quote.
void appendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendDecimal(std::string& out, double v, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  out.append(buf, r.ptr);
}

// An angle with 8 decimals, the digits of std::to_chars (the exact value rounded), the
// quick way: the angle in units of 1e-8 degrees is off by half a unit in its last place
// at most, so where it is not that near a half its rounding is the exact value's. Near a
// half, and for angles beyond a full turn, std::to_chars itself.
void appendAngle8(std::string& out, double v) {
  const double units = v * 1e8;
  const double whole = std::nearbyint(units);
  if (!(std::fabs(units) < 4e10) || std::fabs(std::fabs(units - whole) - 0.5) < 1e-5 || (whole == 0 && std::signbit(v))) {
    appendDecimal(out, v, 8);
    return;
  }
  auto n = static_cast<long long>(whole);
  if (n < 0) {
    out += '-';
    n = -n;
  }
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  for (int i = 0; i < 8; ++i) {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  out.append(p, end);
}

// `v` (not negative) with at least `digits` digits, zeros in front.
void appendDigits(std::string& out, long long v, std::size_t digits) {
  const std::string text = std::to_string(v);
  if (text.size() < digits) out.append(digits - text.size(), '0');
  out += text;
}

// Z with the lists' 3 decimals, by their rule.
void appendZ(std::string& out, double z) { appendFixed(out, z, 0); }

void appendLonLat(std::string& out, const MapPoint& p) {
  appendAngle8(out, p.lon);
  out += ',';
  appendAngle8(out, p.lat);
}

void commaForPoint(std::string& out, std::size_t from) {
  for (std::size_t i = from; i < out.size(); ++i)
    if (out[i] == '.') out[i] = ',';
}

}  // namespace

std::string pointName(std::string_view field, TextCoding coding) {
  const std::string trimmed = trimmedName(field);
  // A list that is UTF-8 as a whole may still have a letter cut by its name field: that
  // piece is shown as Windows-1251 letters, never as bytes that no reader takes.
  return coding == TextCoding::Utf8 ? readableUtf8(trimmed) : readableUtf8(trimmed, TextCoding::Windows1251);
}

Unplaced::Unplaced(long line, const std::string& name, double x, double y)
    : std::runtime_error("the point " + name + " (X " + numberText(x) + ", Y " + numberText(y) +
                         ") cannot be placed in WGS 84: PROJ finds no position for it"),
      line_(line) {}

const std::vector<MapPoint>& PointPlacer::next(ListReader& list, TextReader& in, std::size_t most, long firstLine) {
  points_.clear();
  x_.clear();
  y_.clear();
  lines_.clear();
  Point p;
  while (points_.size() < most) {
    const long line = in.line() + firstLine - 1;
    if (!list.next(p)) break;
    points_.push_back(MapPoint{pointName(p.name, coding_), p.x, p.y, p.z});
    x_.push_back(p.x);
    y_.push_back(p.y);
    lines_.push_back(line);
  }
  const std::size_t placed = wgs84_.toWgs84(x_.data(), y_.data(), x_.size());
  if (placed < points_.size()) {
    const MapPoint& bad = points_[placed];
    throw Unplaced(lines_[placed], bad.name, bad.lat, bad.lon);
  }
  for (std::size_t i = 0; i < points_.size(); ++i) {
    points_[i].lat = x_[i];
    points_[i].lon = y_[i];
  }
  return points_;
}

void appendAngle(std::string& out, double degrees, bool dms, bool decimalComma) {
  const std::size_t from = out.size();
  if (!dms) {
    appendAngle8(out, degrees);
  } else {
    // Counted in ten-thousandths of a second, so that a carry goes up whole.
    const auto units = static_cast<long long>(std::llround(std::fabs(degrees) * 3600.0 * 10000.0));
    if (degrees < 0 && units > 0) out += '-';
    const long long d = units / 36000000, m = units / 600000 % 60, s = units % 600000;
    out += std::to_string(d);
    out += "\u00B0";
    appendDigits(out, m, 2);
    out += "\u2032";
    appendDigits(out, s / 10000, 2);
    out += '.';
    appendDigits(out, s % 10000, 4);
    out += "\u2033";
  }
  if (decimalComma) commaForPoint(out, from);
}

std::string mapHead(const MapOptions& o, std::int32_t count) {
  std::string out;
  switch (o.format) {
    case MapFormat::Kml:
      out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
            "<Document>\n"
            "<name>";
      appendXml(out, o.title);
      out += "</name>\n<description>";
      appendXml(out, "The points of " + (o.title.empty() ? std::string("the list") : o.title) + ", in " +
                         systemName(o.system) + ", placed in WGS 84 by Koordel through PROJ: " +
                         std::string(kDatumShift) + ".");
      out += "</description>\n"
             // An outline over the imagery, not a filled shape that hides it.
             "<Style id=\"contour\"><LineStyle><color>ff0000ff</color><width>2</width></LineStyle>"
             "<PolyStyle><fill>0</fill></PolyStyle></Style>\n";
      return out;
    case MapFormat::GeoJson:
      return "{\"type\":\"FeatureCollection\",\"features\":[";
    case MapFormat::Csv:
      // The byte-order mark tells a spreadsheet that the text is UTF-8.
      return "\xEF\xBB\xBF" + std::to_string(count) + "\r\n";
  }
  return out;
}

void appendMapPoints(std::string& out, const MapOptions& o, std::span<const MapPoint> points, bool first) {
  for (const MapPoint& p : points) {
    switch (o.format) {
      case MapFormat::Kml:
        out += "<Placemark><name>";
        appendXml(out, p.name);
        out += "</name><description>Z ";
        appendZ(out, p.z);
        out += "</description><Point><coordinates>";
        appendLonLat(out, p);
        out += ',';
        appendZ(out, p.z);
        out += "</coordinates></Point></Placemark>\n";
        break;
      case MapFormat::GeoJson:
        out += first ? "\n" : ",\n";
        out += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[";
        appendLonLat(out, p);
        out += "]},\"properties\":{\"name\":";
        appendJsonString(out, p.name);
        out += ",\"z\":";
        appendZ(out, p.z);
        out += "}}";
        break;
      case MapFormat::Csv: {
        appendCsvField(out, p.name);
        out += ';';
        appendAngle(out, p.lat, o.dms, o.decimalComma);
        out += ';';
        appendAngle(out, p.lon, o.dms, o.decimalComma);
        out += ';';
        const std::size_t z = out.size();
        appendZ(out, p.z);
        if (o.decimalComma) commaForPoint(out, z);
        out += "\r\n";
        break;
      }
    }
    first = false;
  }
}

bool hasContour(const MapOptions& o, std::uint64_t points) { return o.format == MapFormat::Kml && points >= 3; }

std::string contourHead() {
  return "<Placemark><name>\u041A\u043E\u043D\u0442\u0443\u0440</name><styleUrl>#contour</styleUrl>"
         "<Polygon><tessellate>1</tessellate><outerBoundaryIs><LinearRing><coordinates>\n";
}

void appendContour(std::string& out, std::span<const MapPoint> points) {
  for (const MapPoint& p : points) {
    appendLonLat(out, p);
    out += '\n';
  }
}

std::string contourTail(const MapPoint& first) {
  std::string out;
  appendLonLat(out, first);
  return out + "\n</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n";
}

std::string mapTail(const MapOptions& o) {
  switch (o.format) {
    case MapFormat::Kml:
      return "</Document>\n</kml>\n";
    case MapFormat::GeoJson:
      return "\n]}\n";
    case MapFormat::Csv:
      return {};
  }
  return {};
}

void writeMapFile(const MapOptions& o, const std::function<TextReader()>& openList, ByteSink& out) {
  const Wgs84 wgs84(o.system);
  const auto put = [&out](const std::string& s) { out.write(s.data(), s.size()); };
  std::uint64_t count = 0;
  {
    TextReader in = openList();
    ListReader list(in);
    put(mapHead(o, list.count()));
    PointPlacer placer(wgs84, o.coding);
    std::string text;
    for (;;) {
      const std::vector<MapPoint>& points = placer.next(list, in, kMapBatch);
      if (points.empty()) break;
      text.clear();
      appendMapPoints(text, o, points, count == 0);
      count += points.size();
      put(text);
    }
  }
  if (hasContour(o, count)) {
    TextReader in = openList();
    ListReader list(in);
    PointPlacer placer(wgs84, o.coding);
    put(contourHead());
    std::string text;
    MapPoint first;
    bool seen = false;
    for (;;) {
      const std::vector<MapPoint>& points = placer.next(list, in, kMapBatch);
      if (points.empty()) break;
      if (!seen) first = points.front();
      seen = true;
      text.clear();
      appendContour(text, points);
      put(text);
    }
    put(contourTail(first));
  }
  put(mapTail(o));
}

}  // namespace koordel::geodesy
