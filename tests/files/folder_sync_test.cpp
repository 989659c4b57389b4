// Renames into place reach the disk: each folder's entries are synced after the renames
// into it, at once for a lone file, once a folder for files placed together.
#include "files/folder_sync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files/replace.h"

namespace koordel {
namespace {

namespace fs = std::filesystem;

// Every sync asked for, in order, with what the folder held at that moment.
struct Synced {
  std::string folder;
  std::vector<std::string> names;
};
std::vector<Synced>& synced() {
  static std::vector<Synced> s;
  return s;
}
void record(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  synced().push_back({fs::path(folder).lexically_normal().string(), names});
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FolderSync : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("koordel-folder-sync-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    synced().clear();
    earlier_ = setFolderSyncer(&record);
  }
  void TearDown() override {
    setFolderSyncer(earlier_);
    fs::remove_all(dir_);
  }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  std::string folder(const std::string& name) const { return (dir_ / name).lexically_normal().string(); }
  fs::path dir_;
  FolderSyncer earlier_ = nullptr;
};

TEST_F(FolderSync, ALoneFileSyncsItsFolderRightAfterItsRename) {
  writeWholeFile(at("a/one.txt"), "1\r\n");
  ASSERT_EQ(synced().size(), 1u);
  EXPECT_EQ(synced()[0].folder, folder("a"));
  EXPECT_EQ(synced()[0].names, std::vector<std::string>{"one.txt"});
}

TEST_F(FolderSync, FilesPlacedTogetherSyncEachFolderOnceAfterTheLastRename) {
  {
    FolderSyncs syncs;
    // Nested, as a road inside a command: the inner finish syncs for both.
    {
      FolderSyncs road;
      for (const char* name : {"a/1.txt", "a/2.txt", "b/1.txt", "a/3.txt"}) {
        writeWholeFile(at(name), name);
        EXPECT_TRUE(synced().empty()) << name;
      }
      road.finish();
    }
    ASSERT_EQ(synced().size(), 2u);
    std::map<std::string, std::vector<std::string>> byFolder;
    for (const Synced& s : synced()) byFolder.emplace(s.folder, s.names);
    ASSERT_EQ(byFolder.size(), 2u) << "a folder synced twice";
    EXPECT_EQ(byFolder[folder("a")], (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));
    EXPECT_EQ(byFolder[folder("b")], std::vector<std::string>{"1.txt"});
    // Nothing more to sync when the scope ends.
  }
  EXPECT_EQ(synced().size(), 2u);
  EXPECT_EQ(readAll(at("a/3.txt")), "a/3.txt");
}

TEST_F(FolderSync, TheOutermostScopeSyncsWhatWasLeftWhenItGoes) {
  {
    FolderSyncs syncs;
    writeWholeFile(at("b/x.txt"), "x");
    writeWholeFile(at("b/x.txt"), "y");
  }
  ASSERT_EQ(synced().size(), 1u);
  EXPECT_EQ(synced()[0].folder, folder("b"));
}

TEST_F(FolderSync, AFileThatIsNotPlacedSyncsNothing) {
  {
    FolderSyncs syncs;
    std::unique_ptr<Replacement> dropped = replaceFile(at("a/never.txt"));
    dropped->write("z", 1);
  }
  EXPECT_TRUE(synced().empty());
  EXPECT_FALSE(fs::exists(at("a/never.txt")));
}

}  // namespace
}  // namespace koordel
