// The documents of a plot on long contours, in points per second: the sweep that finds
// a crossing (on a simple contour, which it must go through to the end) and the whole
// catalogue, read from a converted list in memory and written as text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "export/documents.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "survey/geometry.h"

namespace koordel::bench {
namespace {

// A simple contour of `n` points: a star round a centre, in order of angle, its points
// on two rings 400 and 500 m out, in whole millimetres of MSK 74-2.
std::vector<survey::Mm> star(std::size_t n) {
  std::vector<survey::Mm> ring;
  ring.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2 * 3.141592653589793 * static_cast<double>(i) / static_cast<double>(n);
    const double r = i % 2 ? 500000.0 : 400000.0;
    ring.push_back({593000000 + std::llround(r * std::cos(a)), 2325000000 + std::llround(r * std::sin(a))});
  }
  return ring;
}

void BM_SelfCrossing(benchmark::State& state) {
  const std::vector<survey::Mm> ring = star(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(survey::selfCrossing(ring, true));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelfCrossing)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CatalogueText(benchmark::State& state) {
  const std::vector<survey::Mm> ring = star(static_cast<std::size_t>(state.range(0)));
  std::string list = std::to_string(ring.size()) + "\r\n";
  for (std::size_t i = 0; i < ring.size(); ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%8s%14.3f%14.3f%10.3f\r\n", ("n" + std::to_string(i)).c_str(),
                  static_cast<double>(ring[i].x) / 1000, static_cast<double>(ring[i].y) / 1000, 200.0);
    list += line;
  }
  const DocumentOptions options;
  for (auto _ : state) {
    const survey::Catalogue c = catalogueOf(readPlotPoints([&list] { return TextReader::fromString(list); }), options);
    std::string text;
    TextWriter out = TextWriter::toString(text);
    writeCatalogueText(c, options, out);
    out.close();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CatalogueText)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace koordel::bench
