#pragma once
// Realistic survey points made the same on every run and every machine: a 64-bit
// SplitMix generator (defined to the bit, unlike the distributions of <random>) mapped to
// millimetres inside the city system's working area.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/list_reader.h"
#include "formats/numbers.h"

namespace koordel::bench {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A whole number of millimetres in [lo, hi] metres, as a double.
  double millimetres(std::int64_t lo, std::int64_t hi) {
    const auto span = static_cast<std::uint64_t>((hi - lo) * 1000 + 1);
    return static_cast<double>(lo * 1000 + static_cast<std::int64_t>(next() % span)) / 1000.0;
  }

 private:
  std::uint64_t state_;
};

// Points named pt0, pt1, ... in turn: X 80,000..160,000, Y -40,000..40,000,
// Z 150..300 metres.
class PointMaker {
 public:
  explicit PointMaker(std::uint64_t seed = 74) : rng_(seed) {}
  Point next() {
    Point p;
    p.name = "pt" + std::to_string(made_++);
    p.x = rng_.millimetres(80000, 160000);
    p.y = rng_.millimetres(-40000, 40000);
    p.z = rng_.millimetres(150, 300);
    return p;
  }

 private:
  SplitMix64 rng_;
  std::size_t made_ = 0;
};

inline std::vector<Point> makePoints(std::size_t n, std::uint64_t seed = 74) {
  PointMaker maker(seed);
  std::vector<Point> points;
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) points.push_back(maker.next());
  return points;
}

// A point line of a raw list as users hand it in: "name X Y Z", single blanks, LF.
inline void appendRawLine(std::string& out, const Point& p) {
  out += p.name;
  out += ' ';
  appendFixed(out, p.x, 0);
  out += ' ';
  appendFixed(out, p.y, 0);
  out += ' ';
  appendFixed(out, p.z, 0);
  out += '\n';
}

// The whole raw list: the count line, then the point lines.
inline std::string rawList(const std::vector<Point>& points) {
  std::string out = std::to_string(points.size()) + "\n";
  out.reserve(points.size() * 40);
  for (const Point& p : points) appendRawLine(out, p);
  return out;
}

}  // namespace koordel::bench
