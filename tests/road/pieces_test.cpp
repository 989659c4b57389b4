// Lists worked on in pieces side by side give the bytes of the whole list worked on in
// line, or nothing, never something else.
#include "road/pieces.h"

#include <gtest/gtest.h>

#include "batch/catalogue.h"
#include "convert/convert_list.h"
#include "pointlist/failure.h"
#include "pointlist/ordering.h"
#include "road/outputs.h"

namespace {

namespace bt = koordel::batchtest;
using koordel::ExportFormat;
using koordel::TextReader;
using koordel::TextWriter;

// After a failure `ordered` may hold the part written so far, so it counts only while `failed` is
// false.
struct Whole {
  std::string ordered;
  std::int32_t count = 0;
  bool failed = false;
};

Whole orderWhole(const std::string& raw) {
  Whole w;
  TextReader in = TextReader::fromString(raw);
  koordel::ListOrdering ordering(in, koordel::OrderingScratch::inMemory());
  w.count = ordering.count();
  TextWriter out = TextWriter::toString(w.ordered);
  // Only a Failure while writing is recorded; one thrown by the reading above would leave this
  // function and fail the test.
  try {
    ordering.write(out);
  } catch (const koordel::Failure&) {
    w.failed = true;
  }
  out.close();
  return w;
}

// Turns a Failure into an empty optional, the same shape the functions that work in pieces return.
// One EXPECT_EQ then covers both outcomes: equal bytes, or nothing on both sides.
template <class Write>
std::optional<std::string> whole(Write&& write) {
  std::string text;
  TextWriter out = TextWriter::toString(text);
  try {
    write(out);
  } catch (const koordel::Failure&) {
    return std::nullopt;
  }
  out.close();
  return text;
}

TEST(ListsInPieces, GiveTheBytesOfTheWholeList) {
  const bt::CatalogueKind kinds[] = {{0, 0, false}, {4, 0, false}, {10, 60, false}, {4, 0, true}};
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    // Twelve seeds over four kinds give each kind three lists: seed 1 takes kinds[1], seed 4 takes
    // kinds[0].
    const bt::CatalogueKind& kind = kinds[seed % std::size(kinds)];
    const std::string raw = bt::catalogue(6000, seed, kind);
    const Whole w = orderWhole(raw);
    for (const unsigned threads : {2u, 5u, 16u}) {
      const auto ordered = koordel::road::orderInPieces(raw, threads);
      // A list that fails is left to the whole list, which says where.
      if (w.failed) {
        EXPECT_FALSE(ordered) << seed;
        // Goes on to the next number of threads, since each of 2, 5 and 16 has to refuse the list.
        continue;
      }
      ASSERT_TRUE(ordered) << seed;
      EXPECT_EQ(ordered->list, w.ordered) << seed << " " << threads;
      EXPECT_EQ(ordered->count, w.count) << seed;
      // Both directions run on the same ordered list, whichever system its coordinates are in:
      // only the equality of the bytes matters here.
      for (const koordel::Transform* t : {&koordel::kCityToMsk, &koordel::kMskToCity}) {
        const auto converted = koordel::road::convertInPieces(w.ordered, *t, threads);
        const auto expected = whole([&](TextWriter& out) {
          TextReader in = TextReader::fromString(w.ordered);
          koordel::convertList(in, out, *t);
        });
        EXPECT_EQ(converted, expected) << seed;
      }
      for (const ExportFormat f : {ExportFormat::Csv, ExportFormat::Dxf, ExportFormat::Akt}) {
        const auto exported = koordel::road::exportInPieces(f, w.ordered, threads);
        const auto expected = whole([&](TextWriter& out) {
          // The export gets a function and not a reader, so each call starts the list afresh; a
          // DXF drawing, for one, has all its INSERTs before the first TEXT.
          koordel::writeExport(f, [&] { return TextReader::fromString(w.ordered); }, out);
        });
        EXPECT_EQ(exported, expected) << seed << " format " << static_cast<int>(f);
      }
    }
  }
}

TEST(ListsInPieces, ASmallListOrOneThatFailsIsLeftToTheWholeList) {
  EXPECT_FALSE(koordel::road::orderInPieces("2\r\nA 1 2 3\r\nB 4 5 6\r\n", 8));
  std::string list = bt::catalogue(6000, 99);
  const Whole w = orderWhole(list);
  // The list has to be good as it stands, so that the refusals below come from the damage alone.
  ASSERT_FALSE(w.failed);
  // A number that does not read far down the ordered list.
  std::string broken = w.ordered;
  // Three bytes replace three, so the length stays the same. The damage is near the very end:
  // everything before it reads well, and still no part of a result may come back.
  broken.replace(broken.size() - 20, 3, "x,y");
  EXPECT_FALSE(koordel::road::exportInPieces(ExportFormat::Csv, broken, 8));
  EXPECT_FALSE(koordel::road::convertInPieces(broken, koordel::kCityToMsk, 8));
}

}  // namespace
