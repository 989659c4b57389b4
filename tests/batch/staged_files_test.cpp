// The batch's files for the road: nothing reaches a user's file before the whole road
// went through, and a catalogue that another program changed meanwhile is left alone.
#include "batch/staged_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pointlist/failure.h"

namespace {

namespace fs = std::filesystem;
using koordel::Failure;
using koordel::FailureKind;
using koordel::batch::StagedFiles;
using koordel::road::Text;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class Staged : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("koordel-staged-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static std::vector<std::string> names() {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(".")) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
  fs::path dir_, old_;
};

TEST_F(Staged, FilesReachTheirNamesOnlyWhenPlaced) {
  writeAll("cat.txt", "raw\n");
  StagedFiles files;
  EXPECT_EQ(*files.readForPane("cat.txt"), "raw\r\n");
  files.save("cat.txt.bak", Text("raw\r\n"));
  files.save("cat.txt", Text("ordered\r\n"));
  files.save("Lorvek_vsp_In.txt", Text("working"));
  // Saved again: the last bytes count.
  files.save("cat.txt.bak", Text("raw again\r\n"));
  EXPECT_EQ(readAll("cat.txt"), "raw\n");
  EXPECT_FALSE(fs::exists("cat.txt.bak"));
  files.place("cat.txt");
  EXPECT_EQ(readAll("cat.txt"), "ordered\r\n");
  EXPECT_EQ(readAll("cat.txt.bak"), "raw again\r\n");
  // The working lists never touch the current directory, and no temporary is left.
  EXPECT_EQ(names(), (std::vector<std::string>{"cat.txt", "cat.txt.bak"}));
}

TEST_F(Staged, ACatalogueChangedMeanwhileIsLeftWithNoFileOfItsOwn) {
  writeAll("cat.txt", "raw\n");
  {
    StagedFiles files;
    files.readForPane("cat.txt");
    files.save("cat.txt.bak", Text("raw\r\n"));
    files.save("cat.txt.csv", Text("csv"));
    files.save("cat.txt", Text("ordered\r\n"));
    writeAll("cat.txt", "raw\nappended by another program\n");
    try {
      files.place("cat.txt");
      FAIL() << "placed";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::ChangedWhileRead);
      EXPECT_EQ(f.path(), "cat.txt");
    }
  }
  EXPECT_EQ(readAll("cat.txt"), "raw\nappended by another program\n");
  EXPECT_EQ(names(), std::vector<std::string>{"cat.txt"});
}

TEST_F(Staged, AFileThatCannotBeWrittenLeavesEveryFileAsItWas) {
  writeAll("cat.txt", "raw\n");
  writeAll("cat.txt.bak", "old backup");
  fs::create_directory("cat.txt.csv");  // no file can take its name
  {
    StagedFiles files;
    files.readForPane("cat.txt");
    files.save("cat.txt.bak", Text("raw\r\n"));
    files.save("cat.txt.csv", Text("csv"));
    files.save("cat.txt", Text("ordered\r\n"));
    EXPECT_THROW(files.place("cat.txt"), std::exception);
  }
  EXPECT_EQ(readAll("cat.txt"), "raw\n");
  EXPECT_EQ(readAll("cat.txt.bak"), "old backup");
  EXPECT_EQ(names(), (std::vector<std::string>{"cat.txt", "cat.txt.bak", "cat.txt.csv"}));
}

// A target that becomes something no file can replace after every file was written
// beside its target: the placement stops there, and its message names exactly the
// files that are new already, so nobody is told that all were left as they were.
TEST_F(Staged, APlacementStoppedHalfWayNamesTheFilesAlreadyReplaced) {
  writeAll("cat.txt", "raw\n");
  writeAll("cat.txt.bak", "old backup");
  std::string message;
  {
    StagedFiles files;
    files.readForPane("cat.txt");
    files.save("cat.txt.bak", Text("raw\r\n"));
    files.save("cat.txt.csv", Text("csv"));
    files.save("cat.txt", Text("ordered\r\n"));
    fs::create_directory("cat.txt.csv");
    writeAll("cat.txt.csv/kept", "another program's");
    try {
      files.place("cat.txt");
    } catch (const std::exception& e) {
      message = e.what();
    }
  }
  ASSERT_FALSE(message.empty()) << "the placement reported success";
  // Why, in the system's words, between the file and the files already replaced.
  EXPECT_TRUE(message.starts_with("koordel-batch: cannot write cat.txt.csv: ")) << message;
  EXPECT_TRUE(message.ends_with("; already replaced: cat.txt.bak")) << message;
  EXPECT_EQ(readAll("cat.txt.bak"), "raw\r\n");
  // The list itself goes last: it is never new while an output of it is not.
  EXPECT_EQ(readAll("cat.txt"), "raw\n");
  EXPECT_EQ(readAll("cat.txt.csv/kept"), "another program's");
}

TEST_F(Staged, FilesMadeOfAPrivateCatalogueAreNoLessPrivate) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps access in ACLs, not in the permission bits this reads";
#endif
  writeAll("cat.txt", "raw\n");
  fs::permissions("cat.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  StagedFiles files("cat.txt");
  files.readForPane("cat.txt");
  for (const char* name : {"cat.txt.bak", "cat.txt.csv", "cat.txt_MCK742.txt.dxf"}) files.save(name, Text("x"));
  files.place("cat.txt");
  for (const char* name : {"cat.txt.bak", "cat.txt.csv", "cat.txt_MCK742.txt.dxf"}) {
    const fs::perms p = fs::status(name).permissions();
    EXPECT_EQ(p & (fs::perms::others_all | fs::perms::group_write | fs::perms::group_exec), fs::perms::none) << name;
  }
}

}  // namespace
