// Advisory locks between real processes: one holder at a time, a lock that its holder's
// end lets go however it ends, a lock file that goes with its last holder, and waiting
// that gives up.
#include "files/lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hostile.h"
#include "files/cleanup.h"
#include "files/files.h"

namespace koordel {
namespace {

using namespace hostile;
using std::chrono::milliseconds;

// A child process that holds what `take` locks until it is killed.
class Holder {
 public:
  explicit Holder(const std::function<AdvisoryLock()>& take) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const AdvisoryLock lock = take();
      const char state = lock.held() ? 'H' : 'N';
      if (::write(ready[1], &state, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    if (::read(ready[0], &state_, 1) != 1) state_ = '?';
    ::close(ready[0]);
  }
  ~Holder() { end(SIGKILL); }
  bool holds() const { return state_ == 'H'; }
  pid_t pid() const { return pid_; }
  void end(int sig) {
    if (pid_ <= 0) return;
    ::kill(pid_, sig);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  char state_ = '?';
};

TEST(LockFile, OneHolderAtATimeAndTheEndOfTheHolderLetsGo) {
  TestFolder dir;
  const std::string path = dir / ".Lorvek_vsp.lock";
  Holder first([&] { return AdvisoryLock::tryLockFile(path); });
  ASSERT_TRUE(first.holds());
  EXPECT_EQ(AdvisoryLock::tryLockFile(path).state(), AdvisoryLock::State::Busy);
  // kill -9 runs no clean-up: the system lets go of the lock; the file stays for the next.
  first.end(SIGKILL);
  EXPECT_TRUE(fileExists(path));
  {
    const AdvisoryLock second = AdvisoryLock::tryLockFile(path);
    EXPECT_EQ(second.state(), AdvisoryLock::State::Held);
    EXPECT_EQ(AdvisoryLock::tryLockFile(path).state(), AdvisoryLock::State::Busy)
        << "a second lock in the same process is kept out too";
  }
  EXPECT_FALSE(fileExists(path)) << "the last holder removes the lock file";
}

TEST(LockFile, GoesWithAHolderThatASignalEnds) {
  TestFolder dir;
  const std::string path = dir / ".Lorvek_vsp.lock";
  Holder holder([&] {
    removeTemporariesOnSignals();
    return AdvisoryLock::tryLockFile(path);
  });
  ASSERT_TRUE(holder.holds());
  holder.end(SIGTERM);
  EXPECT_FALSE(fileExists(path));
  EXPECT_EQ(AdvisoryLock::tryLockFile(path).state(), AdvisoryLock::State::Held);
}

TEST(LockFile, AFolderWithoutWriteRightIsLockedItself) {
  TestFolder dir;
  dir.giveAway();
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const std::string path = dir / ".Lorvek_vsp.lock";
  const std::string said = asUser([&] {
    Holder first([&] { return AdvisoryLock::tryLockFile(path); });
    const AdvisoryLock second = AdvisoryLock::tryLockFile(path);
    return std::string(first.holds() ? "held" : "not held") + ", " +
           (second.state() == AdvisoryLock::State::Busy ? "busy" : "not busy") + ", " +
           (fileExists(path) ? "a lock file" : "no lock file");
  });
  EXPECT_EQ(said, "held, busy, no lock file");
}

TEST(LockFile, APlantedLinkIsNotFollowed) {
  TestFolder dir;
  ASSERT_TRUE(put(dir / "victim.txt", "victim"));
  ASSERT_EQ(::symlink("victim.txt", (dir / ".Lorvek_vsp.lock").c_str()), 0);
  {
    const AdvisoryLock lock = AdvisoryLock::tryLockFile(dir / ".Lorvek_vsp.lock");
    EXPECT_EQ(lock.state(), AdvisoryLock::State::Held) << "the folder is locked instead";
  }
  EXPECT_EQ(bytesOf(dir / "victim.txt"), "victim");
}

TEST(FileLock, WaitsForTheHolderThenGivesUp) {
  TestFolder dir;
  const std::string path = dir / "cat.txt";
  ASSERT_TRUE(put(path, "catalogue"));
  Holder holder([&] { return AdvisoryLock::lockFile(path, milliseconds(0)); });
  ASSERT_TRUE(holder.holds());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(AdvisoryLock::lockFile(path, milliseconds(200)).state(), AdvisoryLock::State::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(200));
  holder.end(SIGTERM);
  EXPECT_EQ(AdvisoryLock::lockFile(path, milliseconds(200)).state(), AdvisoryLock::State::Held);
  EXPECT_EQ(AdvisoryLock::lockFile(dir / "missing.txt", milliseconds(200)).state(),
            AdvisoryLock::State::NotPossible)
      << "a file that is not there needs no turn";
}

// The process id that the record in the lock file `path` names; 0 without one.
long recordedProcess(const std::string& path) {
  const std::string record = bytesOf(path);
  return record == "<missing>" ? 0 : std::atol(record.c_str());
}

std::string thisComputer() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

TEST(LockFile, TellsWhoHoldsIt) {
  // Also where the system's lock keeps the others out: the folder may be met later
  // through a mount without locks.
  TestFolder dir;
  const std::string path = dir / ".Lorvek_vsp.lock";
  Holder holder([&] { return AdvisoryLock::tryLockFile(path); });
  ASSERT_TRUE(holder.holds());
  EXPECT_EQ(recordedProcess(path), holder.pid());
  EXPECT_NE(bytesOf(path).find(" " + thisComputer() + " "), std::string::npos) << bytesOf(path);
}

// ---- A file system without locks (a network folder without its lock service): the
// lock file made only where none is, holding its holder's record.

class WithoutLocks : public testing::Test {
 protected:
  void SetUp() override { pretendFileSystemWithoutLocks(true); }
  void TearDown() override { pretendFileSystemWithoutLocks(false); }
};

TEST_F(WithoutLocks, OneHolderAtATimeAndAnEndingSignalLetsGo) {
  TestFolder dir;
  const std::string path = dir / ".Lorvek_vsp.lock";
  Holder first([&] {
    removeTemporariesOnSignals();
    return AdvisoryLock::tryLockFile(path);
  });
  ASSERT_TRUE(first.holds());
  EXPECT_EQ(recordedProcess(path), first.pid());
  {
    const AdvisoryLock second = AdvisoryLock::tryLockFile(path);
    EXPECT_EQ(second.state(), AdvisoryLock::State::Busy);
    EXPECT_EQ(second.otherHost(), "") << "a holder of this computer";
  }
  first.end(SIGTERM);
  EXPECT_FALSE(fileExists(path)) << "the lock file goes with its holder";
  {
    const AdvisoryLock again = AdvisoryLock::tryLockFile(path);
    EXPECT_EQ(again.state(), AdvisoryLock::State::Held);
    EXPECT_EQ(recordedProcess(path), ::getpid());
    EXPECT_EQ(AdvisoryLock::tryLockFile(path).state(), AdvisoryLock::State::Busy)
        << "a second lock in the same process is kept out too";
  }
  EXPECT_FALSE(fileExists(path));
}

TEST_F(WithoutLocks, TheLockFileOfAKilledHolderIsTakenOver) {
  TestFolder dir;
  const std::string path = dir / ".Lorvek_vsp.lock";
  Holder first([&] { return AdvisoryLock::tryLockFile(path); });
  ASSERT_TRUE(first.holds());
  first.end(SIGKILL);
  ASSERT_TRUE(fileExists(path)) << "kill -9 leaves the lock file";
  const AdvisoryLock next = AdvisoryLock::tryLockFile(path);
  EXPECT_EQ(next.state(), AdvisoryLock::State::Held);
  EXPECT_EQ(recordedProcess(path), ::getpid());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{".Lorvek_vsp.lock"}) << "nothing of the old one left beside it";
}

struct FoundCase {
  const char* name;
  std::function<std::string()> record;  // what the lock file holds when the lock is asked for
  AdvisoryLock::State state;
  std::string host;  // otherHost() then
};

void PrintTo(const FoundCase& c, std::ostream* os) { *os << c.name; }

class FoundLockFile : public WithoutLocks, public testing::WithParamInterface<FoundCase> {};

TEST_P(FoundLockFile, IsRespectedOnlyWhileItsHolderMayRun) {
  const FoundCase& c = GetParam();
  TestFolder dir;
  const std::string path = dir / ".Lorvek_vsp.lock";
  const std::string record = c.record();
  ASSERT_TRUE(put(path, record));
  const AdvisoryLock lock = AdvisoryLock::tryLockFile(path);
  EXPECT_EQ(lock.state(), c.state);
  EXPECT_EQ(lock.otherHost(), c.host);
  if (c.state == AdvisoryLock::State::Held) {
    EXPECT_EQ(recordedProcess(path), ::getpid()) << "taken over";
  } else {
    EXPECT_EQ(bytesOf(path), record) << "left as it is";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FoundLockFile,
    testing::Values(
        // Its process cannot be asked from here: it may run still.
        FoundCase{"of_another_computer", [] { return std::string("4242 survey-laptop 7\n"); },
                  AdvisoryLock::State::Busy, "survey-laptop"},
        FoundCase{"of_a_running_process_of_this_computer",
                  [] { return std::to_string(::getppid()) + " " + thisComputer() + " -\n"; },
                  AdvisoryLock::State::Busy, ""},
        // No process of this system has an id beyond the highest a pid_t holds.
        FoundCase{"of_a_process_that_has_ended", [] { return "2147483646 " + thisComputer() + " -\n"; },
                  AdvisoryLock::State::Held, ""},
        // The id runs, but the process started at another time: not the holder.
        FoundCase{"of_an_id_that_another_process_took_since",
                  [] { return std::to_string(::getppid()) + " " + thisComputer() + " 00000000/1\n"; },
                  AdvisoryLock::State::Held, ""},
        // Its maker ended between making it and writing its line.
        FoundCase{"that_was_never_finished", [] { return std::string(); }, AdvisoryLock::State::Held, ""},
        FoundCase{"that_holds_no_record", [] { return std::string("locked\n"); }, AdvisoryLock::State::Held, ""}),
    [](const testing::TestParamInfo<FoundCase>& i) { return i.param.name; });

TEST_F(WithoutLocks, AFolderWhereNoLockFileCanBeMadeCannotBeTaken) {
  TestFolder dir;
  dir.giveAway();
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const std::string path = dir / ".Lorvek_vsp.lock";
  const std::string said = asUser([&] {
    const AdvisoryLock lock = AdvisoryLock::tryLockFile(path);
    return std::string(lock.state() == AdvisoryLock::State::NotPossible ? "not possible" : "taken") +
           (lock.withoutLocks() ? ", for want of locks" : "");
  });
  EXPECT_EQ(said, "not possible, for want of locks");
}

TEST(LockFile, AFolderThatCannotBeOpenedIsNotTakenForWantOfARight) {
  TestFolder dir;
  dir.giveAway();
  ASSERT_EQ(::chmod(dir.path().c_str(), 0111), 0);  // neither read nor written by its owner
  const std::string said = asUser([&] {
    const AdvisoryLock lock = AdvisoryLock::tryLockFile(dir / ".Lorvek_vsp.lock");
    return std::string(lock.state() == AdvisoryLock::State::NotPossible ? "not possible" : "taken") +
           (lock.withoutLocks() ? ", for want of locks" : "");
  });
  EXPECT_EQ(said, "not possible");
}

}  // namespace
}  // namespace koordel
