// Advisory locks between real processes: one holder at a time, a lock that its holder's
// end lets go however it ends, a lock file that goes with its last holder, and waiting
// that gives up.
#include "pointlist/lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "hostile.h"
#include "pointlist/cleanup.h"
#include "pointlist/files.h"

namespace koordel {
namespace {

using namespace hostile;
using std::chrono::milliseconds;

// A child process that holds what `take` locks until it is killed.
class Holder {
 public:
  // The pipe makes this wait: the constructor returns only once the child has tried its lock and
  // sent one byte, so a test needs no sleep before it looks. The child never leaves the
  // constructor and so never runs the rest of the test.
  explicit Holder(const std::function<AdvisoryLock()>& take) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const AdvisoryLock lock = take();
      const char state = lock.held() ? 'H' : 'N';
      if (::write(ready[1], &state, 1) != 1) ::_exit(1);
      // pause() returns after a handled signal, hence the loop; it also keeps `lock` in scope.
      for (;;) ::pause();
    }
    ::close(ready[1]);
    // The parent has closed its own writing end, so a child that ends without a word gives end of
    // file here instead of an endless wait, and holds() is then false.
    if (::read(ready[0], &state_, 1) != 1) state_ = '?';
    ::close(ready[0]);
  }
  ~Holder() { end(SIGKILL); }
  bool holds() const { return state_ == 'H'; }
  void end(int sig) {
    // Without this guard kill() with 0 or -1 would reach a whole group of processes, not one
    // child.
    if (pid_ <= 0) return;
    ::kill(pid_, sig);
    ::waitpid(pid_, nullptr, 0);
    // waitpid() has returned, so the child is gone before a test checks what it left; -1 turns a
    // second call, such as the destructor's, into nothing.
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
    // Locks that belong to a process, as the classic fcntl ones do, would let this second attempt
    // in.
    EXPECT_EQ(AdvisoryLock::tryLockFile(path).state(), AdvisoryLock::State::Busy)
        << "a second lock in the same process is kept out too";
  }
  EXPECT_FALSE(fileExists(path)) << "the last holder removes the lock file";
}

TEST(LockFile, GoesWithAHolderThatASignalEnds) {
  TestFolder dir;
  const std::string path = dir / ".Lorvek_vsp.lock";
  Holder holder([&] {
    // Runs in the child, before the lock is taken, so the signal handling of the test program
    // itself does not change.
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
    // No file can be made in a folder of mode 0555, yet the second attempt must still meet the
    // first: both have to lock the same folder.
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
    // The inner block ends the lock before the victim is read, so letting go is covered as well as
    // taking.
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
  // Only the lower bound is checked, since a loaded machine may take longer than the 200 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(200));
  holder.end(SIGTERM);
  EXPECT_EQ(AdvisoryLock::lockFile(path, milliseconds(200)).state(), AdvisoryLock::State::Held);
  EXPECT_EQ(AdvisoryLock::lockFile(dir / "missing.txt", milliseconds(200)).state(),
            AdvisoryLock::State::NotPossible)
      << "a file that is not there needs no turn";
}

}  // namespace
}  // namespace koordel
