// The file layer on either system, seen from outside through std::filesystem: names in
// any script go to the disk as they are and come back, bytes go as they are (no line
// ends changed, no Ctrl+Z ending a file early), a replacement that fails leaves the old
// file and nothing beside it, a file with two names keeps its bytes under the other,
// the lock keeps out a second holder, and the scratch folder goes with everything in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "files/cleanup.h"
#include "files/files.h"
#include "files/lock.h"
#include "files/stamp.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace koordel {
namespace {

namespace fs = std::filesystem;

fs::path pathOf(const std::string& utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string utf8Of(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// The bytes of a file as the standard library reads them; "<missing>" without one.
std::string bytesOf(const std::string& name) {
  std::ifstream in(pathOf(name), std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const std::string& name, const std::string& bytes) {
  std::ofstream out(pathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

// A folder of the test's own in the folder for temporary files, gone with everything
// in it at the end. Its name does not look like a leftover of the program.
class Folder {
 public:
  Folder() {
    static std::atomic<int> serial{0};
    const fs::path base = fs::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
      path_ = base / ("names-test-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(serial++));
      if (fs::create_directory(path_)) return;
    }
    throw std::runtime_error("no test folder");
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string operator/(const std::string& name) const { return utf8Of(path_ / pathOf(name)); }
  // The names in the folder, sorted, as UTF-8.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(path_)) found.push_back(utf8Of(e.path().filename()));
    std::sort(found.begin(), found.end());
    return found;
  }
  std::string path() const { return utf8Of(path_); }

 private:
  fs::path path_;
};

// Line ends of every kind, a NUL, Ctrl+Z (the end of a text file to the C runtime of
// Windows in text mode), and bytes that are no UTF-8.
const std::string kAwkward = std::string("1 2 3\r\n4 5 6\n7 8 9\r") + '\0' + "\x1a tail \xff\xfe\x80\r\n";

struct NameCase {
  const char* what;
  const char* name;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class AnyName : public testing::TestWithParam<NameCase> {};

TEST_P(AnyName, GoToTheDiskAsTheyAreAndEveryBytePassesUnchanged) {
  const std::string name = GetParam().name;
  Folder dir;
  const std::string path = dir / name;

  writeWholeFile(path, kAwkward);
  EXPECT_EQ(dir.names(), std::vector<std::string>{name});  // no other name, no leftover
  EXPECT_EQ(bytesOf(path), kAwkward);
  EXPECT_TRUE(fileExists(path));
  EXPECT_EQ(readWholeFile(path), kAwkward);
  ASSERT_TRUE(stampOf(path).has_value());
  EXPECT_EQ(stampOf(path)->size, static_cast<std::int64_t>(kAwkward.size()));

  // Replaced while it exists, copied, read by the source that the readers use.
  writeWholeFile(path, kAwkward + kAwkward);
  EXPECT_EQ(bytesOf(path), kAwkward + kAwkward);
  const std::string copy = dir / ("copy " + name);
  copyFile(path, copy);
  EXPECT_EQ(bytesOf(copy), kAwkward + kAwkward);
  auto source = fileSource(copy);
  std::string read(3 * kAwkward.size(), '\0');
  std::size_t got = 0;
  for (std::size_t n; (n = source->read(read.data() + got, read.size() - got)) > 0;) got += n;
  read.resize(got);
  EXPECT_EQ(read, kAwkward + kAwkward);
  source.reset();

  // The sink that writes in place empties the old bytes first.
  auto sink = fileSink(copy);
  sink->write("x\n", 2);
  sink->close();
  EXPECT_EQ(bytesOf(copy), "x\n");

  eraseFile(copy);
  eraseFile(path);
  EXPECT_FALSE(fileExists(path));
  EXPECT_TRUE(dir.names().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, AnyName,
    testing::Values(NameCase{"ascii", "pts.txt"}, NameCase{"cyrillic", "Точки съёмки.txt"},
                    NameCase{"greek_omega", "Ω-контур.txt"},  // Ω is not in Windows-1251
                    NameCase{"polish", "Działka ą ę ł.txt"}, NameCase{"cjk", "測量点.txt"},
                    NameCase{"beyond_bmp", "pts \xF0\x9F\x93\x8D.txt"}),  // a surrogate pair in UTF-16
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.what); });

TEST(WholeReplacement, AFailureLeavesTheOldFileWholeAndNothingBeside) {
  Folder dir;
  const std::string path = dir / "Ω участок.txt";
  put(path, "old bytes\r\n");

  {  // dropped before it is closed, as when the writer fails half-way
    auto sink = replaceFile(path);
    sink->write("new", 3);
  }
  EXPECT_EQ(bytesOf(path), "old bytes\r\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"Ω участок.txt"});

  // A check at the last moment that fails: the file stays as it is.
  auto checked = replaceFile(path, {.accessFrom = {}, .beforeCommit = [] {
                                      throw Failure(FailureKind::ChangedWhileRead, "changed");
                                    }});
  checked->write("new bytes", 9);
  checked->ready();
  EXPECT_EQ(bytesOf(path), "old bytes\r\n");  // ready() leaves the target
  EXPECT_THROW(checked->commit(), Failure);
  checked.reset();
  EXPECT_EQ(bytesOf(path), "old bytes\r\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"Ω участок.txt"});

  // Two files replaced together: both ready first, then both put in place.
  const std::string other = dir / "ą.txt";
  auto first = replaceFile(path);
  auto second = replaceFile(other);
  first->write("one", 3);
  second->write("two", 3);
  first->ready();
  second->ready();
  first->commit();
  second->commit();
  EXPECT_EQ(bytesOf(path), "one");
  EXPECT_EQ(bytesOf(other), "two");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"ą.txt", "Ω участок.txt"}));
}

TEST(WholeReplacement, AFolderOrAMissingFolderIsRefusedAndNothingIsMade) {
  Folder dir;
  fs::create_directory(pathOf(dir / "Папка"));
  try {
    writeWholeFile(dir / "Папка", "x");
    ADD_FAILURE() << "a folder was replaced";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::UnableToCreate);
  }
  try {
    writeWholeFile(dir / "нет/pts.txt", "x");
    ADD_FAILURE() << "a file was made in a missing folder";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::UnableToCreate);
    EXPECT_EQ(f.path(), dir / "нет/pts.txt");
  }
  EXPECT_EQ(dir.names(), std::vector<std::string>{"Папка"});
}

TEST(WholeReplacement, AFileWithTwoNamesKeepsItsBytesUnderTheOther) {
  Folder dir;
  const std::string kept = dir / "архив.txt";
  const std::string linked = dir / "рабочий.txt";
  put(kept, "the user's archive");
  std::error_code err;
  fs::create_hard_link(pathOf(kept), pathOf(linked), err);
  if (err) GTEST_SKIP() << "no hard links here: " << err.message();
  ASSERT_TRUE(stampOf(kept)->sameFileAs(*stampOf(linked)));

  writeWholeFile(linked, "replaced");
  EXPECT_EQ(bytesOf(linked), "replaced");
  EXPECT_EQ(bytesOf(kept), "the user's archive");
  EXPECT_FALSE(stampOf(kept)->sameFileAs(*stampOf(linked)));

  fs::remove(pathOf(linked));
  fs::create_hard_link(pathOf(kept), pathOf(linked), err);
  ASSERT_FALSE(err);
  auto sink = fileSink(linked);  // would empty the archive too, written in place
  sink->write("emptied", 7);
  sink->close();
  EXPECT_EQ(bytesOf(linked), "emptied");
  EXPECT_EQ(bytesOf(kept), "the user's archive");
}

TEST(FileCopy, OntoAnotherFileCopiesAndOntoItselfKeepsTheBytes) {
  Folder dir;
  put(dir / "a.txt", "from a");
  put(dir / "b.txt", "old b");
  copyFile(dir / "a.txt", dir / "b.txt");  // two files of one folder are not one file
  EXPECT_EQ(bytesOf(dir / "b.txt"), "from a");
  copyFile(dir / "a.txt", dir / "a.txt");
  EXPECT_EQ(bytesOf(dir / "a.txt"), "from a");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(FileStamps, TellFilesApartAndSeeAChange) {
  Folder dir;
  put(dir / "a.txt", "aaa");
  put(dir / "b.txt", "aaa");
  const auto a = stampOf(dir / "a.txt");
  const auto b = stampOf(dir / "b.txt");
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(a->sameFileAs(*b));
  EXPECT_EQ(stampOf(dir / "a.txt"), a);
  put(dir / "a.txt", "aaaa");
  const auto grown = stampOf(dir / "a.txt");
  ASSERT_TRUE(grown);
  EXPECT_TRUE(grown->sameFileAs(*a));
  EXPECT_NE(grown, a);
  writeWholeFile(dir / "a.txt", "aaaa");
  EXPECT_FALSE(stampOf(dir / "a.txt")->sameFileAs(*a));  // a new file under the old name
  EXPECT_FALSE(stampOf(dir / "missing.txt").has_value());
}

struct FailureCase {
  const char* what;
  const char* name;  // in the test's folder
  FailureKind kind;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class FileFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(FileFailures, HaveTheKindThatTheSystemErrorTells) {
  const FailureCase& c = GetParam();
  Folder dir;
  fs::create_directory(pathOf(dir / "папка"));
  put(dir / "файл", "a file");
  const std::string path = dir / c.name;
  for (const auto& work : std::vector<std::function<void()>>{[&] { fileSource(path); }, [&] { eraseFile(path); }}) {
    try {
      work();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), c.kind) << f.what();
      EXPECT_EQ(f.path(), path);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileFailures,
    testing::Values(FailureCase{"missing_file", "нет.txt", FailureKind::FileNotFound},
                    FailureCase{"missing_folder", "нет/pts.txt", FailureKind::InvalidFilename},
                    FailureCase{"file_as_folder", "файл/pts.txt", FailureKind::InvalidFilename}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.what); });

TEST(LockFileHolders, KeepsOutASecondHolderAndGoesWithTheFirst) {
  Folder dir;
  const std::string path = dir / ".Ω.lock";
  {
    const AdvisoryLock first = AdvisoryLock::tryLockFile(path);
    ASSERT_EQ(first.state(), AdvisoryLock::State::Held);
    // Another open file, even in this process, is another holder.
    EXPECT_EQ(AdvisoryLock::tryLockFile(path).state(), AdvisoryLock::State::Busy);
    EXPECT_EQ(AdvisoryLock::tryLockFile(path).state(), AdvisoryLock::State::Busy);
    EXPECT_TRUE(fileExists(path));
  }
  EXPECT_FALSE(fileExists(path));  // the lock file goes with its holder
  const AdvisoryLock again = AdvisoryLock::tryLockFile(path);
  EXPECT_EQ(again.state(), AdvisoryLock::State::Held);
}

// A file system without locks (a network folder without its lock service): the lock
// file is made only where none is, and holds its holder's record.
class LockFileWithoutLocks : public testing::Test {
 protected:
  void SetUp() override { pretendFileSystemWithoutLocks(true); }
  void TearDown() override { pretendFileSystemWithoutLocks(false); }
};

TEST_F(LockFileWithoutLocks, KeepsOutASecondHolderAndGoesWithTheFirst) {
  Folder dir;
  const std::string path = dir / ".Ω.lock";
  {
    const AdvisoryLock first = AdvisoryLock::tryLockFile(path);
    ASSERT_EQ(first.state(), AdvisoryLock::State::Held);
    // Read as the program reads files, shared with a holder that erases it as it ends.
    EXPECT_EQ(std::atol(readWholeFile(path).c_str()), static_cast<long>(::getpid())) << "the holder's record";
    const AdvisoryLock second = AdvisoryLock::tryLockFile(path);
    EXPECT_EQ(second.state(), AdvisoryLock::State::Busy);
    EXPECT_EQ(second.otherHost(), "");
  }
  EXPECT_FALSE(fileExists(path));  // the lock file goes with its holder
  const AdvisoryLock again = AdvisoryLock::tryLockFile(path);
  EXPECT_EQ(again.state(), AdvisoryLock::State::Held);
}

TEST_F(LockFileWithoutLocks, ALockOfAnotherComputerIsRespectedOneOfAnEndedProcessTakenOver) {
  Folder dir;
  const std::string path = dir / ".Ω.lock";
  put(path, "4242 survey-laptop 7\n");
  {
    const AdvisoryLock lock = AdvisoryLock::tryLockFile(path);
    EXPECT_EQ(lock.state(), AdvisoryLock::State::Busy);
    EXPECT_EQ(lock.otherHost(), "survey-laptop");
  }
  EXPECT_EQ(bytesOf(path), "4242 survey-laptop 7\n");
  // An id that no process of either system has: its holder has ended.
  const AdvisoryLock probe = AdvisoryLock::tryLockFile(dir / ".probe.lock");
  ASSERT_EQ(probe.state(), AdvisoryLock::State::Held);
  const std::string record = readWholeFile(dir / ".probe.lock");
  const std::string here = record.substr(record.find(' ') + 1, record.rfind(' ') - record.find(' ') - 1);
  put(path, "2147483644 " + here + " -\n");
  const AdvisoryLock taken = AdvisoryLock::tryLockFile(path);
  EXPECT_EQ(taken.state(), AdvisoryLock::State::Held);
  EXPECT_EQ(std::atol(readWholeFile(path).c_str()), static_cast<long>(::getpid()));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".probe.lock", ".Ω.lock"})) << "nothing left beside them";
}

TEST(NameLimits, ANameTooLongIsRefusedBeforeAnythingIsWritten) {
  Folder dir;
  const std::string path = dir / std::string(256, 'n');
  try {
    checkNameFits(path);
    ADD_FAILURE() << "a name of 256 bytes fits";
  } catch (const NameTooLong& e) {
    EXPECT_EQ(e.path(), path);
    EXPECT_EQ(e.systemError(), ENAMETOOLONG);
  }
  EXPECT_THROW(writeWholeFile(path, "x"), NameTooLong);
  EXPECT_TRUE(dir.names().empty());
}

TEST(LockFileHolders, ReplacementsOfOneFileTakeTurns) {
  Folder dir;
  const std::string path = dir / "Ω.txt";
  put(path, "x");
  std::optional<AdvisoryLock> first(AdvisoryLock::lockFile(path, std::chrono::milliseconds(0)));
  ASSERT_EQ(first->state(), AdvisoryLock::State::Held);
  const auto fromAnotherThread = [&] {
    AdvisoryLock::State state = AdvisoryLock::State::NotPossible;
    std::thread([&] { state = AdvisoryLock::lockFile(path, std::chrono::milliseconds(20)).state(); }).join();
    return state;
  };
  EXPECT_EQ(fromAnotherThread(), AdvisoryLock::State::Busy);
  first.reset();
  EXPECT_EQ(fromAnotherThread(), AdvisoryLock::State::Held);
  // A file that is not there needs no turn.
  EXPECT_EQ(AdvisoryLock::lockFile(dir / "missing.txt", std::chrono::milliseconds(0)).state(),
            AdvisoryLock::State::NotPossible);
}

TEST(ScratchFolder, TheFolderIsPrivateToTheRunAndGoesWithEverythingInIt) {
  std::string folder, file;
  {
    ScratchDir scratch;
    folder = scratch.path();
    EXPECT_EQ(folder.rfind(temporaryFolder(), 0), 0u) << folder;
    const std::string name = utf8Of(pathOf(folder).filename());
    EXPECT_EQ(name.rfind(kTemporaryTag, 0), 0u) << name;
    ScratchDir another;
    EXPECT_NE(another.path(), folder);
    file = scratch.file("Ω scratch.txt");
    writeWholeFile(file, kAwkward);
    EXPECT_EQ(bytesOf(file), kAwkward);
    fs::create_directory(pathOf(folder) / "inner");
    put(utf8Of(pathOf(folder) / "inner" / "deep.txt"), "deep");
  }
  EXPECT_FALSE(fs::exists(pathOf(folder)));
}

TEST(LeftoverSweep, OfAnEndedRunGoAndOthersStay) {
  Folder dir;
  // No process has this id: above the largest Linux gives, and not a multiple of 4 as
  // every Windows one is.
  const std::string tag = kTemporaryTag;
  const std::string gone = ".pts.txt." + tag + "4194305-a1B2c3";
  const std::string living = ".pts.txt." + tag + std::to_string(::getpid()) + "-a1B2c3";
  const std::string unlike = ".pts.txt." + tag + "4194305-short";
  put(dir / gone, "half-written");
  put(dir / living, "being written");
  put(dir / unlike, "not of this program's form");
  put(dir / "pts.txt", "the user's");
  const fs::path scratch = pathOf(temporaryFolder()) / pathOf(tag + "4194305-" + std::to_string(::getpid() % 900000 + 100000));
  // Another test program that sweeps at the same time may take it first: either way
  // it must be gone.
  std::error_code ignored;
  fs::create_directory(scratch, ignored);
  std::ofstream(scratch / "in.txt") << "scratch";

  removeLeftoversOfEndedRuns({dir.path(), dir.path() + "/."});
  std::vector<std::string> stay{living, unlike, "pts.txt"};
  std::sort(stay.begin(), stay.end());
  EXPECT_EQ(dir.names(), stay);
  EXPECT_FALSE(fs::exists(scratch));
}

#ifdef _WIN32
TEST(WindowsNames, ANameThatIsNoUtf8IsRefusedNotMangled) {
  Folder dir;
  const std::string bad = dir.path() + "/pts\xff\xfe.txt";  // not through fs::path, which refuses it too
  try {
    writeWholeFile(bad, "x");
    ADD_FAILURE() << "written";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::InvalidFilename) << f.what();
  }
  EXPECT_FALSE(fileExists(bad));
  EXPECT_THROW(fileSource(bad), Failure);
  EXPECT_TRUE(dir.names().empty());
}

TEST(WindowsFiles, AReadOnlyFileOrOneHeldShutIsNotReplaced) {
  Folder dir;
  const std::string path = dir / "Ω только.txt";
  put(path, "kept");
  std::wstring wide = pathOf(path).wstring();
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    writeWholeFile(path, "new");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::UnableToCreate) << f.what();
  }
  EXPECT_THROW(eraseFile(path), Failure);
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(bytesOf(path), "kept");

  // Another program has it open and shares it with no one.
  HANDLE shut = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(shut, INVALID_HANDLE_VALUE);
  try {
    writeWholeFile(path, "new");
    ADD_FAILURE() << "a file held shut was replaced";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::UnableToCreate) << f.what();
    EXPECT_EQ(f.systemError(), EACCES);
  }
  ::CloseHandle(shut);
  EXPECT_EQ(bytesOf(path), "kept");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"Ω только.txt"});
  writeWholeFile(path, "new");
  EXPECT_EQ(bytesOf(path), "new");
}

TEST(WindowsFiles, AReplacedFileKeepsItsAttributes) {
  Folder dir;
  const std::string path = dir / "скрытый.txt";
  put(path, "old");
  const std::wstring wide = pathOf(path).wstring();
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  writeWholeFile(path, "new");
  EXPECT_EQ(bytesOf(path), "new");
  EXPECT_NE(::GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  writeWholeFile(dir / "новый.txt", "fresh");  // a new file is no hidden temporary
  EXPECT_EQ(::GetFileAttributesW(pathOf(dir / "новый.txt").wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(WindowsFiles, AnOldFileMovedAsideGoesOnlyWhenTheNewOneIsInPlace) {
  Folder dir;
  const std::string tag = kTemporaryTag;
  put(dir / "pts.txt", "the new file, in place");
  put(dir / (".pts.txt." + tag + "4194305-a1B2c3.old"), "the old file");
  put(dir / (".lost.txt." + tag + "4194305-a1B2c3.old"), "the only copy");
  removeLeftoversOfEndedRuns({dir.path()});
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".lost.txt." + tag + "4194305-a1B2c3.old", "pts.txt"}));
}

// Without long paths, Windows takes a full path of 259 characters; the new file beside
// the target and the old one set aside, whose names are longer than the target's, must
// fit as well.
TEST(WindowsNames, AFullPathBeyondWhatWindowsTakesIsRefusedBeforeAnythingIsWritten) {
  Folder dir;
  const std::size_t folder = fs::absolute(pathOf(dir.path())).wstring().size() + 1;
  ASSERT_LT(folder, 200u);
  const std::string longest = dir / std::string(259 - folder, 'n');
  EXPECT_NO_THROW(checkNameFits(longest));
  writeWholeFile(longest, "fits");
  EXPECT_EQ(bytesOf(longest), "fits");
  writeWholeFile(longest, "replaced");
  EXPECT_EQ(bytesOf(longest), "replaced");
  eraseFile(longest);

  const std::string beyond = dir / std::string(260 - folder, 'n');
  try {
    checkNameFits(beyond);
    ADD_FAILURE() << "a full path of 260 characters fits";
  } catch (const NameTooLong& e) {
    EXPECT_EQ(e.part(), "");
    EXPECT_EQ(e.length(), 260u);
    EXPECT_EQ(e.limit(), 259u);
  }
  EXPECT_THROW(writeWholeFile(beyond, "x"), NameTooLong);
  EXPECT_TRUE(dir.names().empty());
}

TEST(WindowsNames, BothSlashesAndADriveMakeFolders) {
  EXPECT_EQ(folderOf("C:\\survey\\pts.txt"), "C:\\survey");
  EXPECT_EQ(folderOf("C:/survey/pts.txt"), "C:/survey");
  EXPECT_EQ(folderOf("C:\\pts.txt"), "C:\\");
  EXPECT_EQ(folderOf("C:pts.txt"), "C:");
  EXPECT_EQ(folderOf("\\pts.txt"), "\\");
  EXPECT_EQ(folderOf("pts.txt"), ".");
}
#endif

}  // namespace
}  // namespace koordel
