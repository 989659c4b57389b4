// Texts that the engine makes elsewhere than in line: kept in a file instead of memory.
#include "engine/texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/files.h"
#include "files/scratch.h"

namespace {

using koordel::model::Text;

// Every byte value, line ends of all kinds, and enough of it for several pages.
std::string everyByte() {
  std::string bytes;
  for (int round = 0; round < 64; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    bytes += "\r\n\n\r";
  }
  return bytes;
}

TEST(KeptText, HoldsItsBytesWhateverBecomesOfTheFileName) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps pane texts in memory";
#endif
  koordel::ScratchDir dir;
  const std::string bytes = everyByte();
  const Text inMemory(bytes);
  const std::string path = dir.file("pane");
  const Text kept = koordel::engine::keptIn(inMemory, path);
  ASSERT_TRUE(kept.kept());
  EXPECT_TRUE(kept.sameBytesAs(inMemory));
  EXPECT_TRUE(inMemory.sameBytesAs(kept));
  EXPECT_FALSE(kept.sameBytesAs(Text(bytes)));  // the same bytes elsewhere: not told without looking
  EXPECT_EQ(kept.view(), bytes);
  // Nothing is left by that name, and what comes to have it changes nothing.
  EXPECT_FALSE(std::filesystem::exists(path));
  std::ofstream(path, std::ios::binary) << std::string(bytes.size(), 'x');
  kept.mayLeaveMemory();
  EXPECT_EQ(kept.view(), bytes);
  EXPECT_EQ(*kept, bytes);
  // Written by a thread of its own, the same bytes once they are looked at.
  const Text later = koordel::engine::keptLater(Text(bytes), dir.file("later"));
  EXPECT_EQ(later.view(), bytes);
  EXPECT_TRUE(later.kept());
  EXPECT_FALSE(std::filesystem::exists(dir.file("later")));
  char read[8] = {};
  EXPECT_EQ(koordel::model::TextSource(kept, 256, 260).read(read, sizeof read), 4u);
  EXPECT_EQ(std::string(read, 4), bytes.substr(256, 4));
}

// Where a text cannot be kept in a file it stays in memory, and no file is touched.
TEST(KeptText, StaysInMemoryWhereNoFileCanBeMade) {
  koordel::ScratchDir dir;
  const std::string taken = dir.file("taken");
  std::ofstream(taken, std::ios::binary) << "someone's";
  struct Row {
    const char* name;
    std::string path;
    std::string bytes;
  };
  const Row rows[] = {
      {"the name is taken", taken, "1\r\n"},
      {"no such folder", dir.path() + "/none/pane", "1\r\n"},
      {"nothing to keep", dir.file("empty"), ""},
  };
  for (const Row& row : rows) {
    const Text inMemory(row.bytes);
    const Text t = koordel::engine::keptIn(inMemory, row.path);
    EXPECT_FALSE(t.kept()) << row.name;
    EXPECT_TRUE(t.sameAs(inMemory)) << row.name;
  }
  EXPECT_EQ(koordel::readWholeFile(taken), "someone's");
  EXPECT_FALSE(std::filesystem::exists(dir.file("empty")));
}

}  // namespace
