// Locks by the Windows API: LockFileEx on the first byte of a lock file, which the system
// lets go when the handle closes or the holder ends. The lock file is opened to be erased
// when its last holder closes it, so it goes however the holder ends. Where the file
// system takes no locks, the lock file holds its holder's record instead, as on Linux.
#ifdef _WIN32

#include "files/lock.h"
#include "files/lock_parts.h"
#include "files/cleanup.h"
#include "files/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

namespace koordel {

namespace locking {

std::string hostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(name, &size) || size == 0) return "-";
  return win::narrow(std::wstring_view(name, size));
}

std::uint64_t ownProcess() { return ::GetCurrentProcessId(); }

std::string startOf(std::uint64_t pid) {
  if (pid == 0 || pid > 0xffffffffu) return {};
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED ? "-" : std::string();  // another user's runs
  DWORD code = 0;
  FILETIME created{}, exited{}, kernel{}, user{};
  std::string start = "-";
  if (::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) start.clear();  // ended, its handle still open
  else if (::GetProcessTimes(process, &created, &exited, &kernel, &user))
    start = std::to_string((static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
  ::CloseHandle(process);
  return start;
}

}  // namespace locking

namespace {

using locking::Holder;

HANDLE handleOf(const Fd& fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd.get())); }

// What one try at the first byte gives.
enum class Try { Held, Busy, Failed, NoLocksHere };

Try tryLockOnce(HANDLE h) {
  if (locking::locksFail()) return Try::NoLocksHere;
  OVERLAPPED first{};
  if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) return Try::Held;
  const DWORD code = ::GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return Try::Busy;
  // A file system, or a server, that takes no locks.
  if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION || code == ERROR_CALL_NOT_IMPLEMENTED)
    return Try::NoLocksHere;
  return Try::Failed;
}

// Held, Busy, or NotPossible, for one try at the first byte.
AdvisoryLock::State tryLockHandle(HANDLE h) {
  switch (tryLockOnce(h)) {
    case Try::Held:
      return AdvisoryLock::State::Held;
    case Try::Busy:
      return AdvisoryLock::State::Busy;
    default:
      return AdvisoryLock::State::NotPossible;
  }
}

// This process's record in place of what the lock file `fd` held, on the disk (of the
// server, for a network folder), so that other computers read it whole.
bool writeRecord(int fd) {
  const std::string text = locking::textOf(locking::ownRecord());
  return ::_chsize_s(fd, 0) == 0 && ::_lseeki64(fd, 0, SEEK_SET) == 0 && writeAll(fd, text.data(), text.size()) &&
         ::_commit(fd) == 0;
}

// Puts the lock file `path`, whose holder has ended (`stale` as it was read), out of the
// way, as on Linux: what is moved aside is looked at first, and another's lock file,
// made since, goes back. False when it cannot be moved.
bool takeOver(const std::string& path, const win::Info& stale) {
  std::wstring from;
  if (!win::widen(path, from)) return false;
  std::string aside;
  bool moved = false;
  Temporary mark = makeTemporary(path + "." + kTemporaryTag + std::to_string(::GetCurrentProcessId()) + "-", false,
                                 [&](const std::string& name) {
                                   std::wstring to;
                                   moved = win::widen(name, to) && ::MoveFileExW(from.c_str(), to.c_str(), 0);
                                   if (!moved) win::errnoFromLastError();
                                   return moved;
                                 }, aside);
  if (!moved) return errno == ENOENT;  // another took it away first
  std::wstring wideAside;
  win::widen(aside, wideAside);
  win::Info now;
  const bool same = win::infoOfPath(aside, now) && now.volume == stale.volume && now.index == stale.index;
  if (same || !::MoveFileExW(wideAside.c_str(), from.c_str(), 0)) ::DeleteFileW(wideAside.c_str());
  mark.forget();
  return true;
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
      otherHost_(std::exchange(other.otherHost_, std::string())),
      withoutLocks_(std::exchange(other.withoutLocks_, false)),
      turn_(std::exchange(other.turn_, nullptr)) {}

AdvisoryLock& AdvisoryLock::operator=(AdvisoryLock&& other) noexcept {
  if (this != &other) {
    AdvisoryLock gone(std::move(*this));
    fd_ = std::move(other.fd_);
    removeOnRelease_ = std::exchange(other.removeOnRelease_, std::string());
    mark_ = std::move(other.mark_);
    state_ = std::exchange(other.state_, State::NotPossible);
    otherHost_ = std::exchange(other.otherHost_, std::string());
    withoutLocks_ = std::exchange(other.withoutLocks_, false);
    turn_ = std::exchange(other.turn_, nullptr);
  }
  return *this;
}

// Where no lock file can be made or opened, nothing is locked: Windows cannot lock a
// folder, and a lock that keeps no one out keeps no one from work either.
AdvisoryLock AdvisoryLock::tryLockFile(const std::string& path) {
  // Hidden, as its dot means on Linux: Explorer shows the user's files, not this.
  constexpr DWORD kGoesWithHolder = FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE;
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Erased with its last holder; without the right to erase it, opened as it is.
    // Whether this process made it tells who holds it where the system takes no locks.
    Fd fd(win::openDescriptor(path, GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW, kGoesWithHolder));
    const bool made = static_cast<bool>(fd);
    if (!made && errno == EEXIST) {
      // Another's lock file is first looked at by a handle that does not erase it as it
      // closes: where the system takes no locks, its record is all there is.
      Fd look(win::openDescriptor(path, GENERIC_READ, OPEN_EXISTING));
      win::Info info;
      if (look && win::infoOfDescriptor(look.get(), info) && info.regular) {
        const Try tried = tryLockOnce(handleOf(look));
        if (tried == Try::Held) unlockHandle(handleOf(look));
        if (tried == Try::NoLocksHere) {
          AdvisoryLock lock;
          lock.withoutLocks_ = true;
          const std::optional<locking::Record> record = locking::recordOf(look.get());
          const Holder holder = record ? locking::holderOf(*record) : Holder::Gone;
          if (holder == Holder::Gone) {
            look.close();
            if (takeOver(path, info)) continue;
            return lock;  // NotPossible
          }
          lock.state_ = State::Busy;
          if (holder == Holder::Elsewhere) lock.otherHost_ = record->host;
          return lock;
        }
      }
      fd = Fd(win::openDescriptor(path, GENERIC_READ | GENERIC_WRITE | DELETE, OPEN_EXISTING, kGoesWithHolder));
    }
    if (!fd) fd = Fd(win::openDescriptor(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN));
    const bool writable = static_cast<bool>(fd);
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
    const Try tried = tryLockOnce(handleOf(fd));
    lock.withoutLocks_ = tried == Try::NoLocksHere;
    if (tried == Try::NoLocksHere && made) {
      // Made here: held, once its record is there for others to read.
      if (!writeRecord(fd.get())) return lock;  // NotPossible; the file goes as it closes
      lock.state_ = State::Held;
      lock.fd_ = std::move(fd);
      return lock;
    }
    lock.state_ = tried == Try::Held ? State::Held : tried == Try::Busy ? State::Busy : State::NotPossible;
    if (lock.state_ == State::Held) {
      // Who holds it, also where the system's lock says so, as on Linux.
      if (writable) writeRecord(fd.get());
      lock.fd_ = std::move(fd);
    }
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
