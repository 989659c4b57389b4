// What the next start finds of a write in place that an ended run broke off: the note
// the run took before the first byte changed, and the file as the run left it. A
// catalogue is put back from its backup copy where the backup still holds what the note
// says; everything else is told as it is, or left alone where there is nothing to tell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "folders.h"
#include "files/files.h"
#include "files/records.h"
#include "model/local_files.h"
#include "model/messages.h"

namespace {

namespace fs = std::filesystem;

using koordel::roadtest::readAll;
using koordel::roadtest::writeAll;

const std::string kRaw = "2\r\nab cd efgh 116392.604 -3861.314 218.761\r\nx y 117656.262 -3933.068 217.119\r\n";
const std::string kOrdered =
    "     2\r\n efgh cd 116392.604   -3861.314 218.761\r\n       y 117656.262   -3933.068 217.119\r\n";
// What a run ended half-way leaves of the catalogue: the first bytes of the ordered list
// over the raw one.
const std::string kMixed = kOrdered.substr(0, 30) + kRaw.substr(30);

class Restore : public testing::Test {
 protected:
  void SetUp() override {
    writeAll("cat.txt", kRaw);
    writeAll("cat.txt.bak", kRaw);
  }

  // The note of a run that was about to write `bytes` over "cat.txt" in place, from the
  // backup or without one, and the file as that run left it: `left`.
  // With `oldNoted`, the note holds the digest of the bytes before.
  koordel::WriteInProgress brokenOff(const std::string& bytes, bool withBackup, const std::string& left,
                                     bool oldNoted = false) {
    const koordel::Fd fd(::open("cat.txt", O_WRONLY | O_CLOEXEC));
    koordel::WriteInProgress note = koordel::WriteInProgress::begin(
        "cat.txt", fd.get(), bytes.size(), koordel::digestOf(bytes),
        withBackup ? std::optional(koordel::RestoreSource{"cat.txt.bak", koordel::digestOf(kRaw)}) : std::nullopt,
        oldNoted ? std::optional(koordel::digestOf(kRaw)) : std::nullopt);
    EXPECT_EQ(::pwrite(fd.get(), left.data(), left.size(), 0), static_cast<ssize_t>(left.size()));
    EXPECT_EQ(::ftruncate(fd.get(), static_cast<off_t>(left.size())), 0);
    return note;
  }

  std::string here(const std::string& name) const { return (folders_.files() / name).string(); }

  const koordel::roadtest::Folders folders_;
};

struct Case {
  const char* name;
  bool withBackup;
  std::string left;                      // what the ended run left of the catalogue
  std::function<void()> meanwhile;       // what happened before the next start
  bool told;
  bool restored;
  std::string after;                     // the catalogue after the next start
  bool oldNoted = false;                 // the note holds the digest of the bytes before
};

TEST_F(Restore, TheNextStartPutsBackOnlyWhatItMay) {
  const Case cases[] = {
      {"half written: put back from the backup", true, kMixed, nullptr, true, true, kRaw},
      {"half written, the first bytes only", true, kOrdered.substr(0, 1) + kRaw.substr(1), nullptr, true, true, kRaw},
      {"no backup, as for an output: told, left", false, kMixed, nullptr, true, false, kMixed},
      {"the backup changed since: told, left", true, kMixed, [] { writeAll("cat.txt.bak", "other\r\n"); }, true,
       false, kMixed},
      {"the backup gone: told, left", true, kMixed, [] { fs::remove("cat.txt.bak"); }, true, false, kMixed},
      {"the write went through before the end", true, kOrdered, nullptr, false, false, kOrdered},
      {"another file in its place since", true, kMixed,
       [] {
         writeAll("new.txt", "the user's\r\n");
         fs::rename("new.txt", "cat.txt");
       },
       false, false, "the user's\r\n"},
      {"put back already", true, kRaw, nullptr, false, false, kRaw},
      {"no backup, ended before its first byte changed", false, kRaw, nullptr, false, false, kRaw, true},
      {"no backup, ended half-way, the old bytes noted", false, kMixed, nullptr, true, false, kMixed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeAll("cat.txt", kRaw);
    writeAll("cat.txt.bak", kRaw);
    brokenOff(kOrdered, c.withBackup, c.left, c.oldNoted);
    if (c.meanwhile) c.meanwhile();
    const std::vector<koordel::InterruptedWrite> found = koordel::recoverInterruptedWrites();
    ASSERT_EQ(found.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(found[0].path, here("cat.txt"));
      EXPECT_EQ(found[0].restoredFrom, c.restored ? here("cat.txt.bak") : "");
    }
    EXPECT_EQ(readAll("cat.txt"), c.after);
    EXPECT_EQ(koordel::recoverInterruptedWrites().size(), 0u) << "told once";
  }
}

// A write that goes on in another run is none of the start's business.
TEST_F(Restore, AWriteStillUnderWayIsLeftToItsRun) {
  koordel::WriteInProgress running = brokenOff(kOrdered, true, kMixed);
  EXPECT_EQ(koordel::recoverInterruptedWrites().size(), 0u);
  EXPECT_EQ(readAll("cat.txt"), kMixed);
  running.end();
  EXPECT_EQ(koordel::recoverInterruptedWrites().size(), 0u) << "ended whole: nothing to tell";
}

// The window tells what its start put back, in a box of its own before it opens.
TEST_F(Restore, TheWindowsStartSaysWhatItPutBack) {
  brokenOff(kOrdered, true, kMixed);
  {
    const koordel::model::WindowStart start = koordel::model::startWindow();
    EXPECT_EQ(start.notices, std::vector<std::string>{koordel::model::msg::writeBrokenOffAndRestored(
                                 here("cat.txt"), here("cat.txt.bak"))});
  }
  EXPECT_EQ(readAll("cat.txt"), kRaw);
  writeAll("out.csv", "old\r\n");
  {
    const koordel::Fd fd(::open("out.csv", O_WRONLY | O_CLOEXEC));
    koordel::WriteInProgress::begin("out.csv", fd.get(), 10, 0, std::nullopt);
  }
  const koordel::model::WindowStart start = koordel::model::startWindow();
  EXPECT_EQ(start.notices, std::vector<std::string>{koordel::model::msg::writeBrokenOff(here("out.csv"))});
}

}  // namespace
