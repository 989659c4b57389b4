#include "survey/geometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <set>

#include "formats/numbers.h"

namespace koordel::survey {

namespace {

int sign(Wide v) { return (v > 0) - (v < 0); }

Wide square(Wide v) { return v * v; }

std::int64_t powerOfTen(int k) {
  std::int64_t p = 1;
  while (k-- > 0) p *= 10;
  return p;
}

}  // namespace

std::optional<std::int64_t> millimetresOf(double metres) {
  if (!std::isfinite(metres) || std::fabs(metres) > kMaxCoordinate) return std::nullopt;
  // The digits the list shows, so that 0.0625 is 63 mm here as it is 0.063 there.
  const std::string text = fixed3(metres);
  std::int64_t mm = 0;
  for (const char c : text)
    if (c >= '0' && c <= '9') mm = mm * 10 + (c - '0');
  return text.front() == '-' ? -mm : mm;
}

std::int64_t roundedHalfUp(double v) {
  // Not floor(v + 0.5), whose sum rounds 0.49999999999999994 up to 1, nor llround,
  // which does the same in mingw-w64's C library: v less its floor is exact.
  const double whole = std::floor(v);
  return static_cast<std::int64_t>(whole) + (v - whole >= 0.5 ? 1 : 0);
}

std::int64_t roundedQuotient(std::int64_t v, std::int64_t unit) {
  const std::int64_t magnitude = (std::abs(v) + unit / 2) / unit;
  return v < 0 ? -magnitude : magnitude;
}

std::string decimalText(std::int64_t units, int decimals, char mark) {
  const std::int64_t scale = powerOfTen(decimals);
  const std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::string text = units < 0 ? "-" : "";
  text += std::to_string(magnitude / static_cast<std::uint64_t>(scale));
  if (decimals > 0) {
    std::string fraction = std::to_string(magnitude % static_cast<std::uint64_t>(scale));
    text += mark;
    text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

double lengthMm(Mm a, Mm b) {
  return std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
}

std::int64_t roundedLength(Mm a, Mm b, int decimals) {
  const Wide dx = b.x - a.x, dy = b.y - a.y;
  const Wide fourSquares = 4 * (dx * dx + dy * dy);
  const std::int64_t unit = powerOfTen(3 - decimals);
  // The double's quotient is at most one unit off; the exact test below settles it:
  // q is the largest whole number with (q - 1/2) units <= the length.
  std::int64_t q = roundedHalfUp(lengthMm(a, b) / static_cast<double>(unit));
  while (q > 0 && square(Wide(2 * q - 1) * unit) > fourSquares) --q;
  while (square(Wide(2 * q + 1) * unit) <= fourSquares) ++q;
  return q;
}

std::optional<double> bearingSeconds(Mm a, Mm b) {
  const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0 && dy == 0) return std::nullopt;
  // The arc tangent of an axis direction is a rounded multiple of pi: the axes are
  // given exactly instead.
  if (dy == 0) return dx > 0 ? 0.0 : kTurn / 2.0;
  if (dx == 0) return dy > 0 ? kTurn / 4.0 : kTurn * 3 / 4.0;
  double s = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * (kTurn / 2.0 / std::numbers::pi);
  if (s < 0) s += kTurn;
  return s;
}

Dms dmsOfSeconds(double seconds) {
  std::int64_t whole = roundedHalfUp(seconds) % kTurn;
  if (whole < 0) whole += kTurn;
  return Dms{static_cast<int>(whole / 3600), static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60)};
}

std::string dmsText(const Dms& a) {
  const auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  return std::to_string(a.degrees) + "°" + two(a.minutes) + "′" + two(a.seconds) + "″";
}

Wide twiceArea(std::span<const Mm> v) {
  if (v.size() < 3) return 0;
  // From the first vertex, so that each product is of two differences.
  const Mm o = v.front();
  Wide sum = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Mm& p = v[i];
    const Mm& q = v[(i + 1) % v.size()];
    sum += Wide(p.x - o.x) * (q.y - o.y) - Wide(q.x - o.x) * (p.y - o.y);
  }
  return sum;
}

std::int64_t areaSquareMetres(std::span<const Mm> v) {
  const Wide twice = twiceArea(v);
  const Wide magnitude = twice < 0 ? -twice : twice;
  // 1 m² is 10^6 mm², and the half is in the 2.
  return static_cast<std::int64_t>((magnitude + 1000000) / 2000000);
}

std::vector<Mm> distinctVertices(std::span<const Mm> v, bool ring) {
  std::vector<Mm> out;
  for (const Mm& p : v)
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  if (ring) {
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
  }
  return out;
}

namespace {

// A side with its ends in the sweep's order: `lo` before `hi` by x, then by y.
struct Side {
  Mm from, to;  // as the contour runs
  Mm lo, hi;
};

int orient(Mm a, Mm b, Mm c) { return sign(Wide(b.x - a.x) * (c.y - a.y) - Wide(b.y - a.y) * (c.x - a.x)); }

// `c` on the segment from `a` to `b`, ends included.
bool onSegment(Mm a, Mm b, Mm c) {
  return orient(a, b, c) == 0 && std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
         c.y <= std::max(a.y, b.y);
}

bool meet(const Side& s, const Side& t) {
  const int o1 = orient(s.from, s.to, t.from), o2 = orient(s.from, s.to, t.to);
  const int o3 = orient(t.from, t.to, s.from), o4 = orient(t.from, t.to, s.to);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return onSegment(s.from, s.to, t.from) || onSegment(s.from, s.to, t.to) || onSegment(t.from, t.to, s.from) ||
         onSegment(t.from, t.to, s.to);
}

bool before(Mm a, Mm b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

class Sweep {
 public:
  Sweep(std::span<const Mm> v, bool ring) : ring_(ring) {
    const std::size_t n = ring ? v.size() : v.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
      const Mm a = v[i], b = v[(i + 1) % v.size()];
      sides_.push_back(before(a, b) ? Side{a, b, a, b} : Side{a, b, b, a});
    }
  }

  bool anyCrossing() {
    struct Event {
      Mm at;
      bool leaves;
      std::size_t side;
    };
    std::vector<Event> events;
    events.reserve(2 * sides_.size());
    for (std::size_t i = 0; i < sides_.size(); ++i) {
      events.push_back({sides_[i].lo, false, i});
      events.push_back({sides_[i].hi, true, i});
    }
    // At one x, every side that begins there is in the order before any that ends
    // there leaves it, so that sides that only touch at that x are compared too.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      if (a.at.x != b.at.x) return a.at.x < b.at.x;
      if (a.leaves != b.leaves) return !a.leaves;
      if (a.at.y != b.at.y) return a.at.y < b.at.y;
      return a.side < b.side;
    });
    const auto below = [this](std::size_t a, std::size_t b) { return lower(a, b); };
    std::set<std::size_t, decltype(below)> order(below);
    std::vector<std::set<std::size_t, decltype(below)>::iterator> where(sides_.size());
    for (const Event& e : events) {
      if (!e.leaves) {
        const auto next = order.lower_bound(e.side);
        if (next != order.end() && bad(*next, e.side)) return true;
        if (next != order.begin() && bad(*std::prev(next), e.side)) return true;
        where[e.side] = order.insert(next, e.side);
      } else {
        const auto at = where[e.side];
        const auto next = std::next(at);
        if (at != order.begin() && next != order.end() && bad(*std::prev(at), *next)) return true;
        order.erase(at);
      }
    }
    return false;
  }

 private:
  // Side a below side b where both are, at the later of their left ends: by y there,
  // then by slope (a vertical side is the steepest), then by number, so that no two
  // sides are equal in the order.
  bool lower(std::size_t ia, std::size_t ib) const {
    if (ia == ib) return false;
    const Side& a = sides_[ia];
    const Side& b = sides_[ib];
    const std::int64_t x = std::max(a.lo.x, b.lo.x);
    const auto yAt = [x](const Side& s, Wide& num, Wide& den) {
      const std::int64_t dx = s.hi.x - s.lo.x;
      if (dx == 0) {
        num = s.lo.y;
        den = 1;
      } else {
        num = Wide(s.lo.y) * dx + Wide(s.hi.y - s.lo.y) * (x - s.lo.x);
        den = dx;
      }
    };
    Wide na, da, nb, db;
    yAt(a, na, da);
    yAt(b, nb, db);
    if (na * db != nb * da) return na * db < nb * da;
    const std::int64_t ax = a.hi.x - a.lo.x, bx = b.hi.x - b.lo.x;
    if (ax == 0 || bx == 0) {
      if ((ax == 0) != (bx == 0)) return bx == 0;
    } else {
      const Wide sa = Wide(a.hi.y - a.lo.y) * bx, sb = Wide(b.hi.y - b.lo.y) * ax;
      if (sa != sb) return sa < sb;
    }
    return ia < ib;
  }

  bool neighbours(std::size_t i, std::size_t j) const {
    const std::size_t n = sides_.size();
    if (i + 1 == j || j + 1 == i) return true;
    return ring_ && ((i == 0 && j == n - 1) || (j == 0 && i == n - 1));
  }

  // Two sides meet where the contour does not let them: anywhere for sides apart, and
  // beyond their common vertex for neighbours, which then run back along each other.
  bool bad(std::size_t i, std::size_t j) const {
    if (!neighbours(i, j)) return meet(sides_[i], sides_[j]);
    const Side& s = sides_[i];
    const Side& t = sides_[j];
    const Mm shared = s.to == t.from ? s.to : s.from;
    const Mm sFar = s.from == shared ? s.to : s.from;
    const Mm tFar = t.from == shared ? t.to : t.from;
    return onSegment(s.from, s.to, tFar) || onSegment(t.from, t.to, sFar);
  }

  bool ring_;
  std::vector<Side> sides_;
};

}  // namespace

bool selfCrossing(std::span<const Mm> v, bool ring) {
  const std::vector<Mm> distinct = distinctVertices(v, ring);
  if (distinct.size() < 2) return false;
  // A ring of two vertices goes there and back along one line.
  if (ring && distinct.size() == 2) return true;
  if (!ring && distinct.size() == 2) return false;
  return Sweep(distinct, ring).anyCrossing();
}

}  // namespace koordel::survey
