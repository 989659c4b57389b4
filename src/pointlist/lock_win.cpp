// Locks by the Windows API: LockFileEx on the first byte of a lock file, which the system
// lets go when the handle closes or the holder ends. The lock file is opened to be erased
// when its last holder closes it, so it goes however the holder ends.
#ifdef _WIN32

#include "pointlist/lock.h"
#include "pointlist/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

namespace koordel {

namespace {

HANDLE handleOf(const Fd& fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd.get())); }

// Held, Busy, or NotPossible, for one try at the first byte.
AdvisoryLock::State tryLockHandle(HANDLE h) {
  OVERLAPPED first{};
  if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first))
    return AdvisoryLock::State::Held;
  const DWORD code = ::GetLastError();
  return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? AdvisoryLock::State::Busy
                                                                   : AdvisoryLock::State::NotPossible;
}

AdvisoryLock::State waitLockHandle(HANDLE h, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const AdvisoryLock::State state = tryLockHandle(h);
    if (state != AdvisoryLock::State::Busy || std::chrono::steady_clock::now() >= until) return state;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void unlockHandle(HANDLE h) {
  OVERLAPPED first{};
  ::UnlockFileEx(h, 0, 1, 0, &first);
}

// The name of the mutex that stands for the file `info`.
std::wstring turnName(const win::Info& info) {
  wchar_t name[64];
  std::swprintf(name, 64, L"Local\\koordel-turn-%016llx-%016llx", static_cast<unsigned long long>(info.volume),
                static_cast<unsigned long long>(info.index));
  return name;
}

}  // namespace

AdvisoryLock::~AdvisoryLock() {
  if (state_ != State::Held) {
    if (turn_) ::CloseHandle(turn_);
    return;
  }
  if (turn_) {
    ::ReleaseMutex(turn_);
    ::CloseHandle(turn_);
    return;
  }
  if (fd_) unlockHandle(handleOf(fd_));
}

AdvisoryLock::AdvisoryLock(AdvisoryLock&& other) noexcept
    : fd_(std::move(other.fd_)),
      removeOnRelease_(std::exchange(other.removeOnRelease_, std::string())),
      mark_(std::move(other.mark_)),
      state_(std::exchange(other.state_, State::NotPossible)),
      turn_(std::exchange(other.turn_, nullptr)) {}

AdvisoryLock& AdvisoryLock::operator=(AdvisoryLock&& other) noexcept {
  if (this != &other) {
    AdvisoryLock gone(std::move(*this));
    fd_ = std::move(other.fd_);
    removeOnRelease_ = std::exchange(other.removeOnRelease_, std::string());
    mark_ = std::move(other.mark_);
    state_ = std::exchange(other.state_, State::NotPossible);
    turn_ = std::exchange(other.turn_, nullptr);
  }
  return *this;
}

// Where no lock file can be made or opened, nothing is locked: Windows cannot lock a
// folder, and a lock that keeps no one out keeps no one from work either.
AdvisoryLock AdvisoryLock::tryLockFile(const std::string& path) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Erased with its last holder; without the right to erase it, opened as it is.
    // Hidden, as its dot means on Linux: Explorer shows the user's files, not this.
    Fd fd(win::openDescriptor(path, GENERIC_READ | GENERIC_WRITE | DELETE, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE));
    if (!fd) fd = Fd(win::openDescriptor(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN));
    if (!fd) fd = Fd(win::openDescriptor(path, GENERIC_READ, OPEN_EXISTING));
    if (!fd) {
      // The last holder's file on its way out refuses new openers for a moment.
      if (errno == EACCES && attempt + 1 < 8) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      break;
    }
    win::Info info;
    if (!win::infoOfDescriptor(fd.get(), info) || !info.regular) break;
    AdvisoryLock lock;
    lock.state_ = tryLockHandle(handleOf(fd));
    if (lock.state_ == State::Held) lock.fd_ = std::move(fd);
    return lock;
  }
  return AdvisoryLock();
}

AdvisoryLock AdvisoryLock::lockFile(const std::string& path, std::chrono::milliseconds patience) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    win::Info before;
    if (!win::infoOfPath(path, before) || !before.regular) break;
    HANDLE turn = ::CreateMutexW(nullptr, FALSE, turnName(before).c_str());
    if (!turn) break;
    const DWORD waited = ::WaitForSingleObject(turn, static_cast<DWORD>(patience.count()));
    AdvisoryLock lock;
    lock.turn_ = turn;
    if (waited == WAIT_TIMEOUT) {
      lock.state_ = State::Busy;
      return lock;
    }
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return lock;  // NotPossible; closed by lock
    lock.state_ = State::Held;
    // Another program replaced the file while this one waited: the turn is the new file's.
    win::Info now;
    if (win::infoOfPath(path, now) && now.volume == before.volume && now.index == before.index) return lock;
  }
  return AdvisoryLock();
}

AdvisoryLock AdvisoryLock::lockDescriptor(int fd, std::chrono::milliseconds patience) {
  AdvisoryLock lock;
  // A handle of its own on the same open file, as on Linux.
  HANDLE own = nullptr;
  const HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), process, &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    return lock;
  lock.fd_ = Fd(::_open_osfhandle(reinterpret_cast<intptr_t>(own), 0));
  if (!lock.fd_) {
    ::CloseHandle(own);
    return lock;
  }
  lock.state_ = waitLockHandle(handleOf(lock.fd_), patience);
  return lock;
}

}  // namespace koordel

#endif  // _WIN32
