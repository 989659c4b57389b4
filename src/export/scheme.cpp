// The scheme of a plot: an SVG 1.1 drawing on an A4 sheet, in millimetres, north up
// (X up, Y to the right, as a surveyor draws), at a round scale from the 1-2-5 series
// that fits the contour on the sheet.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "export/documents.h"

namespace koordel {

namespace {

using survey::Catalogue;
using survey::Mm;

// The sheet and its parts, in millimetres.
constexpr double kLong = 297, kShort = 210;
constexpr double kFrame = 10;             // from the edge to the frame
constexpr double kSide = 20;              // from the edge to the drawing, left and right
constexpr double kTop = 30;               // room for the title
constexpr double kBottom = 35;            // room for the system, the scale and its bar
constexpr double kLabelRoom = 12;         // around the contour, for names and lengths
constexpr double kBarMost = 50;           // the scale bar is at most this long
constexpr std::int64_t kFinestScale = 100;  // 1:100 at the most, for a tiny plot
constexpr const char* kFonts = "Arial, Helvetica, 'Liberation Sans', 'DejaVu Sans', sans-serif";
constexpr double kNameSize = 2.5, kLengthSize = 2.0, kLegendSize = 3.0, kTitleSize = 4.0;

std::string mm(double v) {
  if (std::fabs(v) < 0.0005) v = 0;  // no "-0.000"
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

// Text for XML, in content and in attributes alike.
std::string escaped(std::string_view s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// The round number after `n` in 1, 2, 5, 10, 20, 50, ...
std::int64_t nextRound(std::int64_t n) {
  std::int64_t decade = 1;
  while (decade * 10 <= n) decade *= 10;
  const std::int64_t lead = n / decade;
  return lead < 2 ? 2 * decade : lead < 5 ? 5 * decade : 10 * decade;
}

// The smallest round scale (its denominator) at which `ground` millimetres fit in
// `paper` millimetres.
std::int64_t roundScaleFor(double groundEast, double groundNorth, double paperWide, double paperHigh) {
  const double needed = std::max(groundEast / paperWide, groundNorth / paperHigh);
  std::int64_t d = kFinestScale;
  while (static_cast<double>(d) < needed) d = nextRound(d);
  return d;
}

struct Sheet {
  double width = kLong, height = kShort;
  std::int64_t scale = kFinestScale;  // 1 : scale
  double centreX = 0, centreY = 0;    // on the sheet, where the middle of the plot goes
  double midNorth = 0, midEast = 0;   // the middle of the plot, mm on the ground
  // A point of the ground on the sheet: east to the right, north up.
  double across(const Mm& p) const { return centreX + (static_cast<double>(p.y) - midEast) / static_cast<double>(scale); }
  double down(const Mm& p) const { return centreY - (static_cast<double>(p.x) - midNorth) / static_cast<double>(scale); }
};

Sheet sheetFor(const Catalogue& c) {
  Sheet s;
  if (c.points.empty()) {
    s.centreX = s.width / 2;
    s.centreY = (kTop + s.height - kBottom) / 2;
    return s;
  }
  std::int64_t minX = std::numeric_limits<std::int64_t>::max(), maxX = std::numeric_limits<std::int64_t>::min();
  std::int64_t minY = minX, maxY = maxX;
  for (const survey::PlotPoint& p : c.points) {
    minX = std::min(minX, p.at.x);
    maxX = std::max(maxX, p.at.x);
    minY = std::min(minY, p.at.y);
    maxY = std::max(maxY, p.at.y);
  }
  const auto east = static_cast<double>(maxY - minY), north = static_cast<double>(maxX - minX);
  // The sheet lies the way the plot does, and the scale is the finer of the two ways.
  std::int64_t best = 0;
  for (const bool landscape : {true, false}) {
    const double w = landscape ? kLong : kShort, h = landscape ? kShort : kLong;
    const std::int64_t d =
        roundScaleFor(east, north, w - 2 * kSide - 2 * kLabelRoom, h - kTop - kBottom - 2 * kLabelRoom);
    if (best == 0 || d < best) {
      best = d;
      s.width = w;
      s.height = h;
    }
  }
  s.scale = best;
  s.midNorth = (static_cast<double>(minX) + static_cast<double>(maxX)) / 2;
  s.midEast = (static_cast<double>(minY) + static_cast<double>(maxY)) / 2;
  s.centreX = s.width / 2;
  s.centreY = (kTop + s.height - kBottom) / 2;
  return s;
}

// The length of the scale bar in metres: the longest round one within kBarMost.
std::int64_t barMetres(std::int64_t scale) {
  std::int64_t metres = 1;
  for (std::int64_t next = nextRound(metres); static_cast<double>(next) * 1000 / static_cast<double>(scale) <= kBarMost;
       next = nextRound(next))
    metres = next;
  return metres;
}

void textLine(TextWriter& out, std::string_view attributes, std::string_view text) {
  out.text("<text ").text(attributes).text(">").text(escaped(text)).text("</text>").endLine();
}

void writeSideLength(TextWriter& out, const Sheet& s, const Catalogue& c, const survey::Side& side, double turn,
                     const DocumentOptions& o) {
  const Mm a = c.points[side.from].at, b = c.points[side.to].at;
  const double ax = s.across(a), ay = s.down(a), bx = s.across(b), by = s.down(b);
  const double dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
  if (side.length == 0 || length == 0) return;
  // (dy, -dx) is to the left of the way on the sheet, whose y runs down; `turn` makes it
  // the outward side.
  const double nx = dy / length * turn, ny = -dx / length * turn;
  double angle = std::atan2(dy, dx) * 180 / 3.141592653589793;
  if (angle > 90) angle -= 180;
  if (angle < -90) angle += 180;
  // The text's own up on the sheet: below the line when the outward side is down.
  const double rad = angle * 3.141592653589793 / 180;
  const double upX = std::sin(rad), upY = -std::cos(rad);
  const double gap = nx * upX + ny * upY > 0 ? 0.8 : 0.8 + 0.75 * kLengthSize;
  const double x = (ax + bx) / 2 + nx * gap, y = (ay + by) / 2 + ny * gap;
  textLine(out,
           "class=\"side-length\" x=\"" + mm(x) + "\" y=\"" + mm(y) + "\" text-anchor=\"middle\" transform=\"rotate(" +
               mm(angle) + " " + mm(x) + " " + mm(y) + ")\"",
           survey::decimalText(side.length, o.decimals, o.decimalMark));
}

}  // namespace

void writeScheme(const Catalogue& c, const DocumentOptions& o, TextWriter& out) {
  const Sheet s = sheetFor(c);
  const std::string system = std::string(doc::kSystem) + ": " + (o.system.empty() ? doc::kSystemUnknown : o.system);
  out.text("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>").endLine();
  out.text("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + mm(s.width) + "mm\" height=\"" +
           mm(s.height) + "mm\" viewBox=\"0 0 " + mm(s.width) + " " + mm(s.height) + "\">")
      .endLine();
  out.text("<title>")
      .text(escaped(std::string(doc::kSchemeTitle) + (o.listName.empty() ? "" : ": " + o.listName)))
      .text("</title>")
      .endLine();
  out.text("<rect x=\"0\" y=\"0\" width=\"" + mm(s.width) + "\" height=\"" + mm(s.height) + "\" fill=\"white\"/>")
      .endLine();
  out.text("<rect id=\"frame\" x=\"" + mm(kFrame) + "\" y=\"" + mm(kFrame) + "\" width=\"" + mm(s.width - 2 * kFrame) +
           "\" height=\"" + mm(s.height - 2 * kFrame) + "\" fill=\"none\" stroke=\"black\" stroke-width=\"0.5\"/>")
      .endLine();
  out.text("<g font-family=\"").text(kFonts).text("\" fill=\"black\">").endLine();
  textLine(out, "id=\"title\" x=\"" + mm(kSide) + "\" y=\"" + mm(kFrame + 8) + "\" font-size=\"" + mm(kTitleSize) + "\"",
           doc::kSchemeTitle);
  if (!o.listName.empty())
    textLine(out,
             "id=\"file\" x=\"" + mm(kSide) + "\" y=\"" + mm(kFrame + 8 + 1.6 * kLegendSize) + "\" font-size=\"" +
                 mm(kLegendSize) + "\"",
             std::string(doc::kFile) + ": " + o.listName);

  // The contour first, so that the points and their names lie over it.
  if (c.points.size() > 1) {
    out.text(c.closed ? "<polygon" : "<polyline").text(" id=\"contour\" fill=\"none\" stroke=\"black\" stroke-width=\"0.35\" points=\"");
    for (std::size_t i = 0; i < c.points.size(); ++i)
      out.text(i > 0 ? " " : "").text(mm(s.across(c.points[i].at))).text(",").text(mm(s.down(c.points[i].at)));
    out.text("\"/>").endLine();
  }
  // The way round on the sheet, whose y runs down: a positive sum is clockwise to the
  // eye, and outwards is then to the left of each side; counterclockwise, to the right.
  // An open line has its lengths on its left.
  double twice = 0;
  for (std::size_t i = 0; c.closed && i < c.points.size(); ++i) {
    const Mm& p = c.points[i].at;
    const Mm& q = c.points[(i + 1) % c.points.size()].at;
    twice += (s.across(p) - s.centreX) * (s.down(q) - s.centreY) - (s.across(q) - s.centreX) * (s.down(p) - s.centreY);
  }
  const double turn = c.closed && twice < 0 ? -1 : 1;
  out.text("<g id=\"lengths\" font-size=\"").text(mm(kLengthSize)).text("\">").endLine();
  for (const survey::Side& side : c.sides) writeSideLength(out, s, c, side, turn, o);
  out.text("</g>").endLine();
  // Each name away from the middle of the points, where the contour mostly is not.
  double middleX = 0, middleY = 0;
  for (const survey::PlotPoint& p : c.points) {
    middleX += s.across(p.at) / static_cast<double>(c.points.size());
    middleY += s.down(p.at) / static_cast<double>(c.points.size());
  }
  out.text("<g id=\"points\" font-size=\"").text(mm(kNameSize)).text("\">").endLine();
  for (const survey::PlotPoint& p : c.points) {
    const double x = s.across(p.at), y = s.down(p.at);
    double ux = x - middleX, uy = y - middleY;
    const double away = std::hypot(ux, uy);
    if (away < 1e-6) {
      ux = 0.7071;
      uy = -0.7071;
    } else {
      ux /= away;
      uy /= away;
    }
    const char* anchor = ux > 0.35 ? "start" : ux < -0.35 ? "end" : "middle";
    const double nameX = x + 1.6 * ux, nameY = y + 1.6 * uy + (uy > 0 ? 0.75 * kNameSize : 0);
    out.text("<circle cx=\"" + mm(x) + "\" cy=\"" + mm(y) + "\" r=\"0.7\"/>").endLine();
    textLine(out,
             "class=\"point-name\" x=\"" + mm(nameX) + "\" y=\"" + mm(nameY) + "\" text-anchor=\"" + anchor + "\"",
             p.name);
  }
  out.text("</g>").endLine();

  // North, along the X axis, in the top right corner.
  const double arrowX = s.width - kSide - 5, arrowTop = kFrame + 10;
  out.text("<g id=\"north\">").endLine();
  out.text("<line x1=\"" + mm(arrowX) + "\" y1=\"" + mm(arrowTop + 15) + "\" x2=\"" + mm(arrowX) + "\" y2=\"" +
           mm(arrowTop + 2) + "\" stroke=\"black\" stroke-width=\"0.35\"/>")
      .endLine();
  out.text("<polygon points=\"" + mm(arrowX) + "," + mm(arrowTop) + " " + mm(arrowX - 1.8) + "," + mm(arrowTop + 5) +
           " " + mm(arrowX + 1.8) + "," + mm(arrowTop + 5) + "\"/>")
      .endLine();
  textLine(out,
           "x=\"" + mm(arrowX) + "\" y=\"" + mm(arrowTop - 1.5) + "\" font-size=\"" + mm(kLegendSize + 1) +
               "\" text-anchor=\"middle\"",
           doc::kNorth);
  out.text("</g>").endLine();

  // The system and the scale in the bottom left corner, the bar beside them.
  const double legendY = s.height - kFrame - 6;
  textLine(out, "id=\"system\" x=\"" + mm(kSide) + "\" y=\"" + mm(legendY - 1.6 * kLegendSize) + "\" font-size=\"" +
                    mm(kLegendSize) + "\"",
           system);
  textLine(out, "id=\"scale\" x=\"" + mm(kSide) + "\" y=\"" + mm(legendY) + "\" font-size=\"" + mm(kLegendSize) + "\"",
           std::string(doc::kScale) + std::to_string(s.scale));
  const std::int64_t metres = barMetres(s.scale);
  const double bar = static_cast<double>(metres) * 1000 / static_cast<double>(s.scale);
  const double barRight = s.width - kSide, barLeft = barRight - bar, barY = legendY - 1;
  out.text("<g id=\"scale-bar\" font-size=\"" + mm(kLegendSize) + "\">").endLine();
  out.text("<line id=\"scale-line\" x1=\"" + mm(barLeft) + "\" y1=\"" + mm(barY) + "\" x2=\"" + mm(barRight) +
           "\" y2=\"" + mm(barY) + "\" stroke=\"black\" stroke-width=\"0.7\"/>")
      .endLine();
  for (const double x : {barLeft, barLeft + bar / 2, barRight})
    out.text("<line x1=\"" + mm(x) + "\" y1=\"" + mm(barY - 1.5) + "\" x2=\"" + mm(x) + "\" y2=\"" + mm(barY) +
             "\" stroke=\"black\" stroke-width=\"0.35\"/>")
        .endLine();
  textLine(out, "x=\"" + mm(barLeft) + "\" y=\"" + mm(barY - 2.5) + "\" text-anchor=\"middle\"", "0");
  textLine(out, "id=\"scale-length\" x=\"" + mm(barRight) + "\" y=\"" + mm(barY - 2.5) + "\" text-anchor=\"middle\"",
           std::to_string(metres) + " " + doc::kMetres);
  out.text("</g>").endLine();
  out.text("</g>").endLine();
  out.text("</svg>").endLine();
}

}  // namespace koordel
