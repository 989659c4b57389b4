// The window on real files in a folder of its own: a catalogue and an output that their
// owner marked read-only are not replaced, by root neither, which the right to write
// never stops.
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

class RecordingUser : public koordel::model::User {
 public:
  std::vector<std::string> failures;
  void message(const std::string&) override {}
  bool errorBox(const std::string& message) override {
    failures.push_back(message);
    return true;
  }
  void focusFileName() override {}
  void busy(bool) override {}
  std::string typedText(Side) override { return {}; }
  void endProgram(int) override {}
};

TEST_F(InAFolder, ACatalogueMarkedReadOnlyIsNotReplacedByOrderingNorItsOutputs) {
  // Root, which the right to write never stops, is where this matters.
  put("pts.txt", kRaw);
  put("pts.txt.csv", "old csv\r\n");
  ASSERT_EQ(::chmod("pts.txt", 0444), 0);
  ASSERT_EQ(::chmod("pts.txt.csv", 0444), 0);
  koordel::model::LocalFiles files;
  RecordingUser user;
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

}  // namespace
