#pragma once
// Advisory locks (flock(2); LockFileEx on Windows) between copies of this program: they
// keep out only those that ask for the same lock, and the system drops them when the
// holder ends, however it ends, so a crash leaves nothing locked.
//
// A file system that has no locks (a network folder without its lock service: ENOLCK)
// gets lock files of another kind: made only where none is (O_EXCL; CREATE_NEW), they
// hold a line with the holder's process id, its computer's name and when the process
// started, and they go with their holder. One that a process of this computer left,
// which has ended (kill -9, a crash, a power cut), is taken over; one of another
// computer is respected, since this one cannot ask whether its process still runs.
#include <chrono>
#include <string>

#include "files/cleanup.h"
#include "files/descriptor.h"

namespace koordel {

class AdvisoryLock {
 public:
  enum class State {
    Held,         // this process holds it
    Busy,         // another process holds it
    NotPossible,  // nothing to lock could be opened (no right, too many files open)
  };

  AdvisoryLock() = default;
  // Lets go; a lock file of its own is removed first, while it is still held, so that
  // no other process takes a lock on a file that is about to go.
  ~AdvisoryLock();
  AdvisoryLock(AdvisoryLock&& other) noexcept;
  AdvisoryLock& operator=(AdvisoryLock&&) noexcept;
  AdvisoryLock(const AdvisoryLock&) = delete;
  AdvisoryLock& operator=(const AdvisoryLock&) = delete;

  State state() const { return state_; }
  bool held() const { return state_ == State::Held; }
  // For a lock file that a process of another computer holds (Busy): that computer's
  // name; empty otherwise.
  const std::string& otherHost() const { return otherHost_; }
  // The file system said that it keeps no locks: for NotPossible, the lock file could
  // not stand in for them either.
  bool withoutLocks() const { return withoutLocks_; }

  // The lock file `path`, made when missing, taken without waiting. Where no lock file
  // can be made or opened (a folder without the right to write in it), the folder
  // itself is locked instead. Where the file system has no locks, the lock file holds
  // the holder's record; NotPossible where it can be neither locked nor made.
  static AdvisoryLock tryLockFile(const std::string& path);
  // The file that `path` names, for the moment in which it is replaced: waits up to
  // `patience` for another holder, then is Busy. A file that is not there (yet) or
  // cannot be opened needs no lock: NotPossible. A lock taken on a file that another
  // process replaced meanwhile is dropped and taken again on the new one. On Windows,
  // where an open file cannot be renamed over, the lock is a named mutex of the file
  // (its volume and index), which the thread that took it must let go.
  static AdvisoryLock lockFile(const std::string& path, std::chrono::milliseconds patience);
  // The open file `fd`, waiting up to `patience`; the descriptor stays its owner's.
  static AdvisoryLock lockDescriptor(int fd, std::chrono::milliseconds patience);

 private:
  Fd fd_;
  std::string removeOnRelease_;
  Temporary mark_;  // the lock file goes also when a signal ends the program
  State state_ = State::NotPossible;
  std::string otherHost_;
  bool withoutLocks_ = false;
#ifdef _WIN32
  void* turn_ = nullptr;  // the mutex of lockFile
#endif
};

// For tests of a file system without locks: while `on`, every lock that this program
// asks the system for fails as it fails there (ENOLCK; on Windows ERROR_NOT_SUPPORTED).
void pretendFileSystemWithoutLocks(bool on);

// How long a replacement waits for another that has the same file: far longer than a
// rename takes, short enough that a window does not seem to hang.
inline constexpr std::chrono::milliseconds kReplacementPatience{5000};

}  // namespace koordel
