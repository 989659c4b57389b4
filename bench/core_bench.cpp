// Throughput of the hot units of the core, in points per second, on lists held in
// memory so that no file system time gets in. Each iteration runs a unit over the
// whole list of kPoints points.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_list.h"
#include "convert/transform.h"
#include "export/akt.h"
#include "export/csv.h"
#include "export/dxf.h"
#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/numbers.h"
#include "formats/ordering.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "points.h"

namespace koordel::bench {
namespace {

constexpr std::size_t kPoints = 100'000;

// Reads a text that outlives the reader, without the copy that TextReader::fromString
// makes, so that only the reading is timed.
class ViewSource : public ByteSource {
 public:
  explicit ViewSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char* buf, std::size_t n) override {
    const std::size_t take = std::min(n, bytes_.size());
    std::memcpy(buf, bytes_.data(), take);
    bytes_.remove_prefix(take);
    return take;
  }

 private:
  std::string_view bytes_;
};

// Takes the writer's buffers and drops them, so that the writer, not a growing string,
// is timed.
class NullSink : public ByteSink {
 public:
  explicit NullSink(std::size_t& bytes) : bytes_(bytes) {}
  void write(const char* data, std::size_t n) override {
    benchmark::DoNotOptimize(data);
    bytes_ += n;
  }

 private:
  std::size_t& bytes_;
};

TextReader readerOf(std::string_view bytes) { return TextReader(std::make_unique<ViewSource>(bytes)); }
TextWriter nullWriter(std::size_t& bytes) { return TextWriter(std::make_unique<NullSink>(bytes)); }

// The lists of one road, each made from the one before by the core itself.
struct Road {
  std::vector<Point> points = makePoints(kPoints);
  std::vector<std::string> tokens;  // X, Y, Z of every point as written in a raw list
  std::string numbers;              // the same tokens, three to a line
  std::string raw = rawList(points);
  std::string copied;     // the line copy of the raw list
  std::string reversed;   // ordering, the word reversal
  std::int32_t count = 0;
  std::string ordered;    // ordering, the fixed columns
  std::string converted;  // city system to MSK 74-2

  Road() {
    for (const Point& p : points) {
      for (double v : {p.x, p.y, p.z}) tokens.push_back(fixed3(v));
      numbers += tokens[tokens.size() - 3] + ' ' + tokens[tokens.size() - 2] + ' ' + tokens.back() + "\r\n";
    }
    {
      TextReader in = readerOf(raw);
      TextWriter out = TextWriter::toString(copied);
      copyLines(in, out);
      out.close();
    }
    {
      TextReader in = readerOf(raw);
      ListOrdering ordering(in, OrderingScratch([this] { return TextWriter::toString(reversed); },
                                                [this] { return readerOf(reversed); }));
      count = ordering.count();
      TextWriter out = TextWriter::toString(ordered);
      ordering.write(out);
      out.close();
    }
    {
      TextReader in = readerOf(ordered);
      TextWriter out = TextWriter::toString(converted);
      convertList(in, out, kCityToMsk);
      out.close();
    }
  }
};

const Road& road() {
  static const Road r;
  return r;
}

void countPoints(benchmark::State& state, std::size_t inputBytes = 0) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
  if (inputBytes) state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(inputBytes));
}

// --- numbers -----------------------------------------------------------------------

void BM_ParseNumber(benchmark::State& state) {
  const auto& tokens = road().tokens;
  for (auto _ : state) {
    for (const std::string& t : tokens) benchmark::DoNotOptimize(parseNumber(t));
  }
  countPoints(state);
}
BENCHMARK(BM_ParseNumber)->Unit(benchmark::kMillisecond);

void BM_ReadNumber(benchmark::State& state) {
  const std::string& text = road().numbers;
  for (auto _ : state) {
    TextReader in = readerOf(text);
    for (std::size_t i = 0; i < kPoints * 3; ++i) benchmark::DoNotOptimize(in.readNumber());
  }
  countPoints(state, text.size());
}
BENCHMARK(BM_ReadNumber)->Unit(benchmark::kMillisecond);

void BM_AppendFixed(benchmark::State& state) {
  const auto& points = road().points;
  std::string line;
  line.reserve(64);
  for (auto _ : state) {
    for (const Point& p : points) {
      line.clear();
      appendFixed(line, p.x, kOrderedXWidth);
      appendFixed(line, p.y, kOrderedYWidth);
      appendFixed(line, p.z, kOrderedZWidth);
      benchmark::DoNotOptimize(line.data());
    }
  }
  countPoints(state);
}
BENCHMARK(BM_AppendFixed)->Unit(benchmark::kMillisecond);

// --- transform -----------------------------------------------------------------------

void BM_Apply(benchmark::State& state) {
  const auto& points = road().points;
  for (auto _ : state) {
    for (const Point& p : points) benchmark::DoNotOptimize(apply(kCityToMsk, p.x, p.y));
  }
  countPoints(state);
}
BENCHMARK(BM_Apply)->Unit(benchmark::kMillisecond);

// One row of the transform in each extended type this platform has, side by side in one
// build: what the software type costs against the x87 unit.
template <class T>
void BM_TransformRow(benchmark::State& state) {
  const auto& points = road().points;
  const T c = T::decimal("476823.7959288957");
  const T fx = T::decimal("0.9999292286");
  const T fy = T::decimal("0.0066770572");
  for (auto _ : state) {
    for (const Point& p : points) {
      const T s = T::of(p.x) * fx + c;
      benchmark::DoNotOptimize((s + T::of(p.y) * fy).toDouble());
    }
  }
  countPoints(state);
}
BENCHMARK(BM_TransformRow<SoftExtended>)->Unit(benchmark::kMillisecond);
#if LDBL_MANT_DIG == 64
BENCHMARK(BM_TransformRow<X87Extended>)->Unit(benchmark::kMillisecond);
#endif

// --- ordering ------------------------------------------------------------------------

void BM_CopyLines(benchmark::State& state) {
  const std::string& text = road().raw;
  std::size_t written = 0;
  for (auto _ : state) {
    TextReader in = readerOf(text);
    TextWriter out = nullWriter(written);
    copyLines(in, out);
    out.close();
  }
  countPoints(state, text.size());
}
BENCHMARK(BM_CopyLines)->Unit(benchmark::kMillisecond);

void BM_ReverseLines(benchmark::State& state) {
  const std::string& text = road().copied;
  std::size_t written = 0;
  for (auto _ : state) {
    TextReader in = readerOf(text);
    TextWriter out = nullWriter(written);
    benchmark::DoNotOptimize(reverseLines(in, out));
    out.close();
  }
  countPoints(state, text.size());
}
BENCHMARK(BM_ReverseLines)->Unit(benchmark::kMillisecond);

void BM_WriteOrderedLines(benchmark::State& state) {
  const std::string& text = road().reversed;
  std::size_t written = 0;
  for (auto _ : state) {
    TextReader in = readerOf(text);
    TextWriter out = nullWriter(written);
    writeOrderedLines(in, out, road().count, true);
    out.close();
  }
  countPoints(state, text.size());
}
BENCHMARK(BM_WriteOrderedLines)->Unit(benchmark::kMillisecond);

// The whole ordering, the reversed list held in memory between its two steps.
void BM_Order(benchmark::State& state) {
  const std::string& text = road().raw;
  std::size_t written = 0;
  for (auto _ : state) {
    TextReader in = readerOf(text);
    ListOrdering ordering(in, OrderingScratch::inMemory());
    TextWriter out = nullWriter(written);
    ordering.write(out);
    out.close();
  }
  countPoints(state, text.size());
}
BENCHMARK(BM_Order)->Unit(benchmark::kMillisecond);

// --- conversion and exports ----------------------------------------------------------

void BM_ConvertList(benchmark::State& state) {
  const std::string& text = road().ordered;
  std::size_t written = 0;
  for (auto _ : state) {
    TextReader in = readerOf(text);
    TextWriter out = nullWriter(written);
    convertList(in, out, kCityToMsk);
    out.close();
  }
  countPoints(state, text.size());
}
BENCHMARK(BM_ConvertList)->Unit(benchmark::kMillisecond);

// Reading alone, the share of every consumer that is not its own writing.
void BM_ListReader(benchmark::State& state) {
  const std::string& text = road().ordered;
  for (auto _ : state) {
    TextReader in = readerOf(text);
    ListReader list(in);
    for (Point p; list.next(p);) benchmark::DoNotOptimize(p.z);
  }
  countPoints(state, text.size());
}
BENCHMARK(BM_ListReader)->Unit(benchmark::kMillisecond);

const std::string& listOf(bool converted) { return converted ? road().converted : road().ordered; }

void BM_WriteCsv(benchmark::State& state, bool converted) {
  const std::string& text = listOf(converted);
  std::size_t written = 0;
  for (auto _ : state) {
    TextReader in = readerOf(text);
    TextWriter out = nullWriter(written);
    writeCsv(in, out);
    out.close();
  }
  countPoints(state, text.size());
}
BENCHMARK_CAPTURE(BM_WriteCsv, ordered, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteCsv, converted, true)->Unit(benchmark::kMillisecond);

void BM_WriteDxf(benchmark::State& state, bool converted) {
  const std::string& text = listOf(converted);
  std::size_t written = 0;
  for (auto _ : state) {
    TextWriter out = nullWriter(written);
    writeDxf([&text] { return readerOf(text); }, out);
    out.close();
  }
  countPoints(state, text.size());
}
BENCHMARK_CAPTURE(BM_WriteDxf, ordered, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteDxf, converted, true)->Unit(benchmark::kMillisecond);

void BM_WriteAkt(benchmark::State& state) {
  const std::string& text = road().converted;
  std::size_t written = 0;
  for (auto _ : state) {
    TextReader in = readerOf(text);
    TextWriter out = nullWriter(written);
    writeAkt(in, out);
    out.close();
  }
  countPoints(state, text.size());
}
BENCHMARK(BM_WriteAkt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace koordel::bench
