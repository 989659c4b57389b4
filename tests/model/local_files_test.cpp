// The window on real files in a folder of its own: a catalogue and an output that their
// owner marked read-only are not replaced, by root neither, which the right to write
// never stops.
#include "model/headless_user.h"
#include "model/local_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "model/window.h"

namespace {

namespace fs = std::filesystem;
using koordel::model::Action;
using koordel::model::Conversion;
using koordel::model::Format;
using koordel::model::Side;
using koordel::model::Side;

const std::string kRaw = "2\r\nA 1 2 3\r\nB 4 5 6\r\n";

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

mode_t modeOf(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A test that stands in a folder of its own, the current one for its time.
class InAFolder : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/koordel-local-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  fs::path dir_, old_;
};

TEST_F(InAFolder, ACatalogueMarkedReadOnlyIsNotReplacedByOrderingNorItsOutputs) {
  // Root, which the right to write never stops, is where this matters.
  put("pts.txt", kRaw);
  put("pts.txt.csv", "old csv\r\n");
  ASSERT_EQ(::chmod("pts.txt", 0444), 0);
  ASSERT_EQ(::chmod("pts.txt.csv", 0444), 0);
  koordel::model::LocalFiles files;
  koordel::model::HeadlessUser user;
  koordel::engine::LineEngine engine;
  koordel::model::Window w(files, user, engine);
  w.setChosenName("pts.txt");
  w.press(Action::order());
  w.press(Action::save(Format::Csv, Side::Left));
  EXPECT_EQ(user.failures,
            (std::vector<std::string>{"Unable to create file \"pts.txt\"", "Unable to create file \"pts.txt.csv\""}));
  EXPECT_EQ(bytesOf("pts.txt"), kRaw);
  EXPECT_EQ(bytesOf("pts.txt.csv"), "old csv\r\n");
  EXPECT_EQ(modeOf("pts.txt"), mode_t{0444});
}

// A list of some 9 MB on disk is read in blocks where it lies and written block by
// block: every file is what the line engine writes, and a number that does not read
// stops the road where the line engine's does.
TEST_F(InAFolder, ALargeListReadWhereItLiesWritesWhatTheLineEngineWrites) {
  std::string plain = "250000\r\n";
  for (int i = 0; i < 250000; ++i)
    plain += "pt" + std::to_string(i) + " " + std::to_string(116000 + i % 5000) + ".604 -3861.3" +
             std::to_string(i % 10) + " 218.761\r\n";
  std::string bad = plain;
  bad.insert(bad.find("pt150000 "), "pt-bad 116392.6.04 -3861.314 218.761\r\n");
  for (const std::string* list : {&plain, &bad}) {
    SCOPED_TRACE(list == &plain ? "plain" : "a number that does not read");
    std::vector<std::string> failures[2];
    for (const bool blocks : {true, false}) {
      fs::create_directory(blocks ? "blocks" : "whole");
      fs::current_path(blocks ? "blocks" : "whole");
      put("pts.txt", *list);
      {
        koordel::model::LocalFiles files;
        koordel::model::HeadlessUser user;
        koordel::engine::BlockEngine blockEngine;
        koordel::engine::LineEngine lineEngine;
        koordel::model::Window w(files, user, blocks ? static_cast<koordel::model::Engine&>(blockEngine) : lineEngine);
        w.setChosenName("pts.txt");
        for (const Action a : {Action::order(), Action::save(Format::Dxf, Side::Left), Action::convert(Conversion::ToMsk),
                               Action::save(Format::Csv, Side::Right)})
          w.press(a);
        failures[blocks ? 0 : 1] = user.failures;
      }
      fs::current_path("..");
    }
    EXPECT_EQ(failures[0], failures[1]);
    EXPECT_EQ(failures[0].empty(), list == &plain);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("whole")) names.push_back(e.path().filename().string());
    EXPECT_GE(names.size(), list == &plain ? 6u : 2u);
    for (const std::string& name : names) EXPECT_TRUE(bytesOf("blocks/" + name) == bytesOf("whole/" + name)) << name;
    fs::remove_all("blocks");
    fs::remove_all("whole");
  }
}

}  // namespace
