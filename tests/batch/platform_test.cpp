// What the command asks of the system: the kinds of names and descriptors it reads
// lists from, the same on Linux and Windows.
#include "batch/platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using koordel::batch::FileKind;
using koordel::batch::seenAt;
using koordel::batch::seenOn;

#ifdef _WIN32
constexpr const char* kNull = "NUL";
int openRead(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }
int makePipe(int ends[2]) { return ::_pipe(ends, 4096, _O_BINARY); }
void closeFd(int fd) { ::_close(fd); }
#else
constexpr const char* kNull = "/dev/null";
int openRead(const std::string& path) { return ::open(path.c_str(), O_RDONLY); }
int makePipe(int ends[2]) { return ::pipe(ends); }
void closeFd(int fd) { ::close(fd); }
#endif

class Platform : public testing::Test {
 protected:
  void SetUp() override {
    // Each test runs in a process of its own, side by side with the others.
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("koordel-platform-" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(dir_));
    std::ofstream(dir_ / "list.txt", std::ios::binary) << "1\r\npt 1 2 3\r\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(Platform, TellsFilesFoldersAndDevicesByName) {
  struct Row {
    std::string path;
    std::optional<FileKind> kind;
  };
  const Row rows[] = {
      {path("list.txt"), FileKind::Regular},
      {dir_.string(), FileKind::Folder},
      {path("missing.txt"), std::nullopt},
      {kNull, FileKind::NullDevice},
#ifdef _WIN32
      {"nul", FileKind::NullDevice},  // any case, in any folder
      {path("NUL"), FileKind::NullDevice},
      {"CON", FileKind::Device},
      {"com1", FileKind::Device},
      {"lpt9", FileKind::Device},
      {path("COM10"), std::nullopt},  // no device: a name like any other
#else
      {"/dev/zero", FileKind::Device},
#endif
  };
  for (const Row& r : rows) {
    const auto seen = seenAt(r.path);
    ASSERT_EQ(seen.has_value(), r.kind.has_value()) << r.path;
    if (seen) {
      EXPECT_EQ(seen->kind, *r.kind) << r.path;
    }
  }
  EXPECT_EQ(seenAt(path("list.txt"))->size, 13u);
}

TEST_F(Platform, TellsOpenFilesPipesAndTheNullDevice) {
  const int file = openRead(path("list.txt"));
  ASSERT_GE(file, 0);
  const auto seen = seenOn(file);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->kind, FileKind::Regular);
  EXPECT_EQ(seen->size, 13u);
  closeFd(file);

  const int null = openRead(kNull);
  ASSERT_GE(null, 0);
  ASSERT_TRUE(seenOn(null));
  EXPECT_EQ(seenOn(null)->kind, FileKind::NullDevice);
  EXPECT_FALSE(koordel::batch::isTerminal(null));  // a character device, but no terminal
  closeFd(null);

  int ends[2];
  ASSERT_EQ(makePipe(ends), 0);
  ASSERT_TRUE(seenOn(ends[0]));
  EXPECT_EQ(seenOn(ends[0])->kind, FileKind::Pipe);
  closeFd(ends[0]);
  closeFd(ends[1]);
}

// A standard descriptor closed at the start is told as closed, and the null device
// takes its place, so that the next file opened does not.
TEST_F(Platform, AClosedStandardInputIsToldAndHeldByTheNullDevice) {
  closeFd(0);
  koordel::batch::keepStandardDescriptors();
  EXPECT_TRUE(koordel::batch::wasClosed(0));
  EXPECT_FALSE(koordel::batch::wasClosed(1));
  EXPECT_FALSE(koordel::batch::wasClosed(2));
  const auto seen = seenOn(0);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->kind, FileKind::NullDevice);
  const int file = openRead(path("list.txt"));
  EXPECT_GT(file, 2);
  closeFd(file);
}

TEST_F(Platform, NamesInAnyLanguage) {
  const std::string name = path("каталог 1.txt");
  EXPECT_FALSE(seenAt(name));
  std::ofstream(fs::path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size())),
                std::ios::binary)
      << "0\n";
  const auto seen = seenAt(name);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->kind, FileKind::Regular);
  EXPECT_EQ(seen->size, 2u);
}

}  // namespace
