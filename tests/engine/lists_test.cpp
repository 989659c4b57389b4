// Lists worked on in blocks side by side, in memory or in a file, give the bytes of the
// whole list worked on in line, or nothing, never something else.
#include "engine/lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "batch/catalogue.h"
#include "engine/blocks.h"
#include "convert/convert_list.h"
#include "files/failure.h"
#include "files/scratch.h"
#include "formats/ordering.h"
#include "model/formats.h"
#include "model/outputs.h"

namespace {

namespace bt = koordel::batchtest;
using koordel::ExportFormat;
using koordel::TextReader;
using koordel::TextWriter;

// Every format that a list export writes, as the registry has them: a new one is
// checked in blocks against its whole-list writer without a word here.
std::vector<ExportFormat> listExports() {
  std::vector<ExportFormat> all;
  for (const koordel::model::FormatEntry& e : koordel::model::formats())
    if (e.writer) all.push_back(*e.writer);
  return all;
}

struct Whole {
  std::string ordered;
  std::int32_t count = 0;
  bool failed = false;
  koordel::OrderingNotes notes;
};

// The cut name fields, in any order.
std::vector<std::uint64_t> sortedCuts(const koordel::OrderingNotes& notes) {
  std::vector<std::uint64_t> fields = notes.cuts.fields();
  std::sort(fields.begin(), fields.end());
  return fields;
}

Whole orderWhole(const std::string& raw) {
  Whole w;
  TextReader in = TextReader::fromString(raw);
  koordel::ListOrdering ordering(in, koordel::OrderingScratch::inMemory());
  w.count = ordering.count();
  TextWriter out = TextWriter::toString(w.ordered);
  try {
    ordering.write(out);
  } catch (const koordel::Failure&) {
    w.failed = true;
  }
  out.close();
  w.notes = ordering.notes();
  return w;
}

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

TEST(ListsInBlocks, GiveTheBytesOfTheWholeList) {
  // The last three: long names cut inside a letter in UTF-8; the same in Windows-1251,
  // cut by bytes; UTF-8 but for one byte near the end, which makes the whole list
  // Windows-1251, though each piece but the last is UTF-8 by itself.
  const bt::CatalogueKind kinds[] = {{0, 0, false},           {4, 0, false},
                                     {10, 60, false},         {4, 0, true},
                                     {4, 0, false, 30},       {4, 0, false, 30, true},
                                     {4, 0, false, 30, false, true}};
  for (std::uint64_t seed = 1; seed <= 14; ++seed) {
    const bt::CatalogueKind& kind = kinds[seed % std::size(kinds)];
    const std::string raw = bt::catalogue(12000, seed, kind);
    ASSERT_GT(raw.size(), 2 * koordel::engine::kBlock) << "large enough for blocks";
    const Whole w = orderWhole(raw);
    for (const unsigned threads : {2u, 5u, 16u}) {
      const auto ordered = koordel::engine::orderInMemory(raw, threads);
      // A list that fails is left to the whole list, which says where.
      if (w.failed) {
        EXPECT_FALSE(ordered) << seed;
        continue;
      }
      ASSERT_TRUE(ordered) << seed;
      EXPECT_EQ(ordered->list, w.ordered) << seed << " " << threads;
      EXPECT_EQ(ordered->count, w.count) << seed;
      EXPECT_EQ(ordered->notes.utf8, w.notes.utf8) << seed;
      EXPECT_EQ(ordered->notes.firstLineIsPoint, w.notes.firstLineIsPoint) << seed;
      EXPECT_EQ(sortedCuts(ordered->notes), sortedCuts(w.notes)) << seed;
      for (const koordel::Transform* t : {&koordel::kCityToMsk, &koordel::kMskToCity}) {
        const auto converted = koordel::engine::convertInMemory(w.ordered, *t, threads);
        const auto expected = whole([&](TextWriter& out) {
          TextReader in = TextReader::fromString(w.ordered);
          koordel::convertList(in, out, *t);
        });
        EXPECT_EQ(converted, expected) << seed;
      }
      for (const ExportFormat f : listExports()) {
        const auto exported = koordel::engine::exportInMemory(f, w.ordered, threads);
        const auto expected = whole([&](TextWriter& out) {
          koordel::writeExport(f, [&] { return TextReader::fromString(w.ordered); }, out);
        });
        EXPECT_EQ(exported, expected) << seed << " format " << static_cast<int>(f);
      }
    }
  }
}

// Lines that the one pass takes (one-word names, no quotes): the blocks cut their names
// by what the whole list is, never by what they are themselves.
TEST(ListsInBlocks, PlainLinesCutNamesByTheWholeList) {
  const struct {
    const char* what;
    std::string stray;  // in a name near the end
  } cases[] = {{"UTF-8 throughout", ""}, {"one byte that is no UTF-8 near the end", "\xFF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string raw = "12000\r\n";
    for (int i = 0; i < 12000; ++i) {
      // "NПункт" is cut inside "к" by bytes, after "н" between letters.
      raw += (i % 3 == 0 ? "NПункт" : i % 3 == 1 ? "Ж" : "pp") + std::to_string(i) + (i == 11990 ? c.stray : "") +
             " 116392.604 -3861.314 218.761\r\n";
    }
    const Whole w = orderWhole(raw);
    ASSERT_FALSE(w.failed);
    const auto ordered = koordel::engine::orderInMemory(raw, 8);
    ASSERT_TRUE(ordered);
    // Compared as a whole: a difference in lists of this size is no use to print.
    EXPECT_TRUE(ordered->list == w.ordered);
    EXPECT_EQ(ordered->notes.utf8, c.stray.empty());
    EXPECT_EQ(sortedCuts(ordered->notes), sortedCuts(w.notes));
    // A drawing's names by the whole list too: here every piece but the last is UTF-8 by
    // itself, whatever the list is.
    std::string list = koordel::orderedCountLine(12000);
    for (int i = 0; i < 12000; ++i) {
      koordel::appendOrderedLine(list, "Ж" + std::to_string(i) + (i == 11990 ? c.stray : ""), "1.000", "2.000", "3.000",
                                 true);
    }
    const std::string* const lists[] = {&w.ordered, &list};
    for (const std::string* l : lists) {
      for (const ExportFormat f : listExports()) {
        const auto exported = koordel::engine::exportInMemory(f, *l, 8);
        const auto expected = whole([&](TextWriter& out) {
          koordel::writeExport(f, [&] { return TextReader::fromString(*l); }, out);
        });
        EXPECT_TRUE(exported == expected) << "format " << static_cast<int>(f);
      }
    }
  }
}

TEST(ListsInBlocks, ASmallListOrOneThatFailsIsLeftToTheWholeList) {
  EXPECT_FALSE(koordel::engine::orderInMemory("2\r\nA 1 2 3\r\nB 4 5 6\r\n", 8));
  std::string list = bt::catalogue(12000, 99);
  const Whole w = orderWhole(list);
  ASSERT_FALSE(w.failed);
  ASSERT_TRUE(koordel::engine::exportInMemory(ExportFormat::Csv, w.ordered, 8)) << "large enough for blocks";
  // A number that does not read far down the ordered list.
  std::string broken = w.ordered;
  broken.replace(broken.size() - 20, 3, "x,y");
  EXPECT_FALSE(koordel::engine::exportInMemory(ExportFormat::Csv, broken, 8));
  EXPECT_FALSE(koordel::engine::convertInMemory(broken, koordel::kCityToMsk, 8));
}

// One machinery for both: a list read where it lies in a file gives what the same list
// in memory gives, the whole list's bytes, and a file that another program cuts short
// meanwhile gives none of them.
TEST(ListsInBlocks, AListInAFileGivesWhatTheListInMemoryGives) {
  using koordel::engine::ListBytes;
  using koordel::engine::Outcome;
  const std::string raw = bt::catalogue(12000, 21, {4, 0, false, 30});
  const Whole w = orderWhole(raw);
  ASSERT_FALSE(w.failed);
  const std::string converted = *whole([&](TextWriter& out) {
    TextReader in = TextReader::fromString(w.ordered);
    koordel::convertList(in, out, koordel::kCityToMsk);
  });
  const auto exported = [](ExportFormat f, const std::string& list) {
    return *whole([&](TextWriter& out) { koordel::writeExport(f, [&] { return TextReader::fromString(list); }, out); });
  };
  const struct {
    const char* what;
    const std::string* list;
    std::string expected;
    std::function<Outcome(const ListBytes&, koordel::ByteSink&)> work;
  } works[] = {
      {"order", &raw, w.ordered,
       [](const ListBytes& l, koordel::ByteSink& out) { return koordel::engine::orderInBlocks(l, nullptr, out); }},
      {"order and convert", &raw, converted,
       [](const ListBytes& l, koordel::ByteSink& out) {
         return koordel::engine::orderInBlocks(l, &koordel::kCityToMsk, out);
       }},
      {"convert", &w.ordered, converted,
       [](const ListBytes& l, koordel::ByteSink& out) {
         return koordel::engine::convertInBlocks(l, koordel::kCityToMsk, out);
       }},
      {"CSV", &w.ordered, exported(ExportFormat::Csv, w.ordered),
       [](const ListBytes& l, koordel::ByteSink& out) {
         return koordel::engine::exportInBlocks(l, ExportFormat::Csv, true, out);
       }},
      {"AKT", &converted, exported(ExportFormat::Akt, converted),
       [](const ListBytes& l, koordel::ByteSink& out) {
         return koordel::engine::exportInBlocks(l, ExportFormat::Akt, true, out);
       }},
      {"DXF", &converted, exported(ExportFormat::Dxf, converted),
       [](const ListBytes& l, koordel::ByteSink& out) {
         return koordel::engine::exportInBlocks(l, ExportFormat::Dxf, true, out);
       }},
  };
  koordel::ScratchDir dir;
  const std::string path = dir.file("list.txt");
  const auto made = [](const auto& work, const ListBytes& list) {
    std::string bytes;
    koordel::CollectingSink sink([&bytes](std::string b) { bytes = std::move(b); });
    const Outcome done = work(list, sink);
    sink.close();
    return done.done ? std::optional<std::string>(bytes) : std::nullopt;
  };
  for (const auto& work : works) {
    SCOPED_TRACE(work.what);
    std::ofstream(path, std::ios::binary) << *work.list;
    const std::optional<std::string> inMemory = made(work.work, koordel::engine::ListInMemory(*work.list));
    const std::optional<std::string> inFile = made(work.work, koordel::engine::ListInFile(path));
    ASSERT_TRUE(inMemory && inFile);
    EXPECT_TRUE(*inMemory == work.expected);
    EXPECT_TRUE(*inFile == work.expected);
    // Cut short after it was opened, half-way down.
    const koordel::engine::ListInFile opened(path);
    std::filesystem::resize_file(path, work.list->size() / 2);
    try {
      made(work.work, opened);
      ADD_FAILURE() << "no failure";
    } catch (const koordel::Failure& f) {
      EXPECT_EQ(f.kind(), koordel::FailureKind::ChangedWhileRead);
      EXPECT_EQ(f.path(), path);
    }
  }
}

}  // namespace
