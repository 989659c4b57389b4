/*
 * Checks the filter that makes pane text and the operations on whole files, mostly against real
 * files in temporary folders. The table fixes what throughPane gives, and throughPane then serves
 * as the reference for a PaneFilter fed in random pieces. The replacement tests share a fixture
 * and follow one rule: new bytes become visible under the old name only when the sink is closed,
 * with links followed and devices written in place. The scratch tests look at what is left on disk
 * once the owning objects are gone, also after an exception.
 */
#include "files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "files/failure.h"
#include "formats/pane_filter.h"

namespace koordel {
namespace {

// The strings are built from literals, so a row with a zero byte would be cut short at that byte.
struct PaneCase {
  const char* guards;
  std::string in;
  std::string out;
};

class ThroughPane : public testing::TestWithParam<PaneCase> {};

// Taken together, the checks tie the quick look to the filter: isPaneText must hold for a row's
// input exactly when input and output are equal. Filtering a second time would therefore change
// nothing.
TEST_P(ThroughPane, MakesLineEndsCrLfAndKeepsEveryOtherByte) {
  const PaneCase& c = GetParam();
  EXPECT_EQ(throughPane(c.in), c.out) << c.guards;
  // What the quick look calls pane text already is left exactly as it is.
  if (isPaneText(c.in)) {
    EXPECT_EQ(c.in, c.out) << c.guards;
  }
  EXPECT_TRUE(isPaneText(c.out)) << c.guards;
}

// A CR and an LF make one line end only in that order. In "a\n\rb" the LF becomes CR LF, and the
// CR, followed by b, becomes another. The Ctrl-Z row splits its literal because a hex escape
// swallows all hex digits after it, and b is one.
INSTANTIATE_TEST_SUITE_P(
    Table, ThroughPane,
    testing::Values(PaneCase{"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n"},
                    PaneCase{"LF and lone CR become CR LF", "a\nb\rc", "a\r\nb\r\nc"},
                    PaneCase{"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb"},
                    PaneCase{"no line end added at the end", "last", "last"},
                    PaneCase{"a lone CR at the very end", "a\r", "a\r\n"},
                    PaneCase{"UTF-8 passes", "Всего\r\n", "Всего\r\n"},
                    // Names in Windows-1251 keep their bytes, so the 8-byte name field
                    // stays where it was.
                    PaneCase{"cp1251 letters kept", "\xc2\xe0\xf1\xff \xa8\xb8\xb9\n", "\xc2\xe0\xf1\xff \xa8\xb8\xb9\r\n"},
                    PaneCase{"bytes 0x80-0xBF kept", "\x80\x98\xad\xbf", "\x80\x98\xad\xbf"},
                    PaneCase{"overlong form kept", "\xC0\xAF", "\xC0\xAF"},
                    PaneCase{"UTF-8 letter cut by the name field kept", "1\xd0\xa2\xd0\xbe\xd1\x87\xd0\r\n", "1\xd0\xa2\xd0\xbe\xd1\x87\xd0\r\n"},
                    PaneCase{"truncated sequence at the end kept", "a\xE2\x82", "a\xE2\x82"},
                    PaneCase{"a CR before a high byte", "a\r\xd0", "a\r\n\xd0"},
                    PaneCase{"Ctrl-Z is text here", "a\x1a" "b", "a\x1a" "b"}));

TEST(PaneFilterTest, AnyCutIntoChunksGivesTheSameBytes) {
  // The fixed seed gives the same texts and cuts on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const std::string alphabet[] = {"a", "\r", "\n", "\r\n", "Ж", "€", "😀", "\xE2\x82", "\xC3", "\xFF", " "};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += alphabet[rng() % std::size(alphabet)];
    const std::string whole = throughPane(text);
    PaneFilter filter;
    std::string pieces;
    for (std::size_t at = 0; at < text.size();) {
      // A piece has 0 to 4 bytes. Cuts can thus fall between CR and LF or inside a multi-byte
      // letter, and empty pieces must change nothing. A zero only delays the loop.
      const std::size_t n = std::min<std::size_t>(text.size() - at, rng() % 5);
      filter.feed(std::string_view(text).substr(at, n), pieces);
      at += n;
    }
    // Needed before comparing: anything the filter holds back until it sees the next byte must
    // come out here.
    filter.finish(pieces);
    ASSERT_EQ(pieces, whole) << testing::PrintToString(text);
  }
}

class ReplaceFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/koordel-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  // Reads with plain streams, so the checks do not lean on the code under test. A missing file
  // reads as an empty string, which no caller here expects.
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
};

TEST_F(ReplaceFileTest, ReplacesWholeAndKeepsTheMode) {
  writeWholeFile(path("list.txt"), "old");
  // chmod is not subject to the umask, so the file has exactly 0640 before it is replaced.
  ASSERT_EQ(::chmod(path("list.txt").c_str(), 0640), 0);
  writeWholeFile(path("list.txt"), "new list");
  EXPECT_EQ(read(path("list.txt")), "new list");
  struct stat st{};
  ASSERT_EQ(::stat(path("list.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ReplaceFileTest, OldFileStaysUntilTheNewOneIsClosed) {
  writeWholeFile(path("list.txt"), "old");
  {
    auto sink = replaceFile(path("list.txt"));
    sink->write("half", 4);
    EXPECT_EQ(read(path("list.txt")), "old");
    // Dropped without close, as when an action fails while writing.
  }
  EXPECT_EQ(read(path("list.txt")), "old");
  // ls -A counts hidden names too, so a temporary with a leading dot would make the count 2 and
  // fail the check.
  EXPECT_EQ(std::system(("test $(ls -A " + dir_ + " | wc -l) -eq 1").c_str()), 0) << "no temporary file left";
}

TEST_F(ReplaceFileTest, FollowsASymbolicLink) {
  writeWholeFile(path("real.txt"), "old");
  // The link's target is relative and is resolved from the link's own folder, not from the current
  // one.
  ASSERT_EQ(::symlink("real.txt", path("link.txt").c_str()), 0);
  writeWholeFile(path("link.txt"), "new");
  EXPECT_EQ(read(path("real.txt")), "new");
  struct stat st{};
  // lstat looks at the link itself; stat would follow it and could not tell whether the link had
  // been replaced by a file.
  ASSERT_EQ(::lstat(path("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ReplaceFileTest, MissingFolderCannotBeCreated) {
  try {
    writeWholeFile(path("no-folder/list.txt"), "x");
    FAIL();
  } catch (const Failure& e) {
    EXPECT_EQ(e.kind(), FailureKind::UnableToCreate);
    // The failure must carry the name the caller gave, not that of any temporary made on the way.
    EXPECT_EQ(e.path(), path("no-folder/list.txt"));
    EXPECT_EQ(e.systemError(), ENOENT);
  }
}

TEST_F(ReplaceFileTest, ADeviceIsWrittenInPlace) {
  // Replacing by a new file would be wrong here: with root's rights it could put an ordinary file
  // in the place of the device.
  writeWholeFile("/dev/null", "x");
  try {
    writeWholeFile("/dev/full", "x");
    FAIL();
  } catch (const Failure& e) {
    EXPECT_EQ(e.kind(), FailureKind::DiskFull);
    EXPECT_EQ(e.path(), "/dev/full");
    EXPECT_EQ(e.systemError(), ENOSPC);
  }
}

TEST_F(ReplaceFileTest, CopyOntoItselfKeepsTheBytes) {
  writeWholeFile(path("a.txt"), "catalogue");
  ASSERT_EQ(::symlink("a.txt", path("b.txt").c_str()), 0);
  // Source and target are the same file through the link. Emptying the target before the source
  // has been read would lose the catalogue.
  copyFile(path("a.txt"), path("b.txt"));
  EXPECT_EQ(read(path("a.txt")), "catalogue");
}

TEST(ScratchDirTest, MakesItsFolderAgainAndRemovesItWhenItGoes) {
  std::string first, second;
  {
    ScratchDir dir;
    first = dir.file("a.txt");
    writeWholeFile(first, "x");
    EXPECT_EQ(first, dir.path() + "/a.txt");
    // Stands for something else clearing the temporary folder during a run. The next call of file
    // must notice it, so a path obtained earlier, like first, may no longer be valid.
    std::filesystem::remove_all(dir.path());
    second = dir.file("b.txt");
    writeWholeFile(second, "y");
    EXPECT_EQ(readWholeFile(second), "y") << "the folder is there again";
    EXPECT_NE(second.substr(0, second.rfind('/')), first.substr(0, first.rfind('/'))) << "under a new name";
  }
  EXPECT_FALSE(std::filesystem::exists(second.substr(0, second.rfind('/'))));
}

TEST(ScratchFilesTest, RemovesItsFilesAlsoWhenTheActionFails) {
  ScratchDir dir;
  const std::string a = dir.file("a.txt"), b = dir.file("b.txt"), c = dir.file("c.txt");
  try {
    // Declared inside the try block, so its destructor runs while the exception unwinds, before
    // the checks below. The ScratchDir is still alive at that point, so it cannot be what removed
    // the files.
    ScratchFiles files{a};
    EXPECT_EQ(files.add(b), b);
    files.add(c);
    writeWholeFile(a, "1");
    writeWholeFile(b, "2");  // c is never made: a missing file is no failure
    throw std::runtime_error("the action fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(fileExists(a));
  EXPECT_FALSE(fileExists(b));
}

}  // namespace
}  // namespace koordel
