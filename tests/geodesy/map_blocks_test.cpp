// The map files of a long list in the engine's blocks side by side: the very bytes of the
// whole list written in one go, whatever the number of threads, the names' code page
// decided for the whole list, and a block that fails leaving the list to the whole way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/input.h"
#include "engine/maps.h"
#include "geodesy/map_text.h"

namespace {

namespace g = koordel::geodesy;
using koordel::TextCoding;
using koordel::TextReader;

class StringSink : public koordel::ByteSink {
 public:
  explicit StringSink(std::string& s) : s_(s) {}
  void write(const char* data, std::size_t n) override { s_.append(data, n); }

 private:
  std::string& s_;
};

// The bytes of a text a few at a time, as a pipe gives them: a sequence may be cut.
class FewAtATime : public koordel::ByteSource {
 public:
  explicit FewAtATime(std::string text) : text_(std::move(text)) {}
  std::size_t read(char* into, std::size_t most) override {
    const std::size_t n = std::min({most, std::size_t{4093}, text_.size() - at_});
    text_.copy(into, n, at_);
    at_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// A converted list of `n` points spread over a few kilometres of MSK 74-2, with
// `name1251` (a Windows-1251 name) at point `at`.
std::string longList(int n, int at = -1, const char* name1251 = "\xD0\xE5\xEF\xE5\xF0") {
  std::string list = std::to_string(n) + "\r\n";
  char line[80];
  for (int i = 0; i < n; ++i) {
    const std::string name = i == at ? name1251 : "p" + std::to_string(i);
    std::snprintf(line, sizeof line, "%8s%14.3f%14.3f%10.3f\r\n", name.c_str(), 593000.0 + (i % 997) * 3.125,
                  2325000.0 + (i % 1009) * 2.5, 200.0 + (i % 100) * 0.01);
    list += line;
  }
  return list;
}

std::string whole(const std::string& list, const g::MapOptions& o) {
  std::string out;
  StringSink sink(out);
  g::writeMapFile(o, [&list] { return TextReader::fromString(list); }, sink);
  return out;
}

TEST(MapBlocks, EveryFormatGivesTheBytesOfTheWholeList) {
  // Far beyond one block, a Windows-1251 name deep in the list.
  const std::string list = longList(30000, 27000);
  const koordel::engine::ListInMemory bytes(list);
  const std::optional<TextCoding> coding = koordel::engine::namesCodingInBlocks(bytes);
  ASSERT_EQ(coding, TextCoding::Windows1251);
  for (const g::MapFormat format : {g::MapFormat::GeoJson, g::MapFormat::Kml, g::MapFormat::Csv})
    for (const bool dms : {false, true}) {
      if (dms && format != g::MapFormat::Csv) continue;
      g::MapOptions o;
      o.format = format;
      o.coding = *coding;
      o.dms = dms;
      o.title = "long_MCK742.txt";
      const std::string expected = whole(list, o);
      for (const unsigned threads : {1u, 4u}) {
        std::string out;
        StringSink sink(out);
        const koordel::engine::Outcome done = koordel::engine::mapInBlocks(bytes, o, sink, koordel::engine::noTally(),
                                                                           threads);
        ASSERT_TRUE(done.done) << static_cast<int>(format) << " on " << threads << " threads";
        EXPECT_EQ(done.written, out.size());
        EXPECT_TRUE(out == expected) << static_cast<int>(format) << " dms " << dms << " on " << threads
                                     << " threads differs from the whole list's";
      }
    }
}

TEST(MapBlocks, TheNamesCodePageIsTheWholeListsUpToItsEnd) {
  // UTF-8 as a whole; a Windows-1251 name after a Ctrl-Z is not in the list.
  std::string list = longList(20000, 15000, "\xD0\xA0\xD0\xB5");
  ASSERT_EQ(koordel::engine::namesCodingInBlocks(koordel::engine::ListInMemory(list)), TextCoding::Utf8);
  list += "\x1A" + longList(5000, 10, "\xD0\xE5").substr(6);
  EXPECT_EQ(koordel::engine::namesCodingInBlocks(koordel::engine::ListInMemory(list)), TextCoding::Utf8);
  // Read in one go, the list says the same.
  for (const char* tail : {"", "   \xD0\xE5 1.0 2.0 3.0\r\n"}) {
    const std::string text = longList(20000, 15000, "\xD0\xA0\xD0\xB5") + tail;
    FewAtATime source(text);
    EXPECT_EQ(koordel::engine::namesCodingOf(source), *tail ? TextCoding::Windows1251 : TextCoding::Utf8);
  }
}

TEST(MapBlocks, AListTheBlocksCannotTakeIsLeftToTheWholeWay) {
  g::MapOptions o;
  o.format = g::MapFormat::GeoJson;
  const auto notDone = [&](const std::string& list) {
    std::string out;
    StringSink sink(out);
    const koordel::engine::Outcome done = koordel::engine::mapInBlocks(koordel::engine::ListInMemory(list), o, sink);
    EXPECT_EQ(done.written, out.size());
    return !done.done;
  };
  EXPECT_TRUE(notDone(longList(10))) << "too small to be worth blocks";
  EXPECT_TRUE(notDone("many\r\n" + longList(30000).substr(7))) << "a count line that does not read";
  std::string broken = longList(30000);
  broken.replace(broken.find("p25000 ") + 8, 3, "5x3");
  EXPECT_TRUE(notDone(broken)) << "a number that does not read far down";
}

}  // namespace
