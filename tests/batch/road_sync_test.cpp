// A road over several lists renames every file into place first and syncs each folder
// once after the last rename, before it tells that it is done: a power cut after that
// loses none of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/progress.h"
#include "batch/road_command.h"
#include "files/folder_sync.h"
#include "model/directions.h"
#include "support/test_lists.h"

namespace {

namespace fs = std::filesystem;

struct Synced {
  std::string folder;
  std::vector<std::string> names;  // in the folder when it was synced
};
std::vector<Synced>& synced() {
  static std::vector<Synced> s;
  return s;
}
void record(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  synced().push_back({folder, names});
}

// The files of `road --to msk NAME`.
std::vector<std::string> roadFiles(const std::string& name) {
  return {name,          name + ".bak",          name + ".csv",          name + ".dxf",
          name + "_MCK742.txt", name + "_MCK742.txt.akt", name + "_MCK742.txt.csv", name + "_MCK742.txt.dxf"};
}

class RoadSync : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("koordel-road-sync-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    old_ = fs::current_path();
    fs::current_path(dir_);
    synced().clear();
    earlier_ = koordel::setFolderSyncer(&record);
  }
  void TearDown() override {
    koordel::setFolderSyncer(earlier_);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path dir_, old_;
  koordel::FolderSyncer earlier_ = nullptr;
};

TEST_F(RoadSync, EachFolderIsSyncedOnceAfterTheLastRenameIntoIt) {
  for (const char* list : {"a/one.txt", "a/two.txt", "b/one.txt"})
    std::ofstream(list, std::ios::binary) << koordel::fixtures::testList();
  koordel::batch::Progress progress;
  const koordel::model::Direction* msk = koordel::model::directionOfWord("msk");
  ASSERT_NE(msk, nullptr);
  ASSERT_EQ(koordel::batch::road(*msk, {"a/one.txt", "a/two.txt", "b/one.txt"}, progress), 0);

  // The lists' own folders once each, with every file of theirs in place by then (the
  // notes of the written lists, in the state folder, are synced as they are written).
  std::vector<std::string> a = roadFiles("one.txt"), b = a;
  for (const std::string& f : roadFiles("two.txt")) a.push_back(f);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::vector<Synced> lists;
  for (const Synced& s : synced())
    if (s.folder == "a" || s.folder == "b") lists.push_back(s);
  ASSERT_EQ(lists.size(), 2u);
  std::sort(lists.begin(), lists.end(), [](const Synced& x, const Synced& y) { return x.folder < y.folder; });
  EXPECT_EQ(lists[0].folder, "a");
  EXPECT_EQ(lists[0].names, a);
  EXPECT_EQ(lists[1].folder, "b");
  EXPECT_EQ(lists[1].names, b);
}

TEST_F(RoadSync, AFailedListStillHasTheFoldersOfTheOthersSynced) {
  std::ofstream("a/one.txt", std::ios::binary) << koordel::fixtures::testList();
  std::ofstream("b/bad.txt", std::ios::binary) << "2\r\npt1 1 2\r\n";
  koordel::batch::Progress progress;
  ASSERT_EQ(koordel::batch::road(*koordel::model::directionOfWord("msk"), {"a/one.txt", "b/bad.txt"}, progress), 1);
  std::vector<std::string> folders;
  for (const Synced& s : synced())
    if (s.folder == "a" || s.folder == "b") folders.push_back(s.folder);
  EXPECT_EQ(folders, std::vector<std::string>{"a"});
}

}  // namespace
