#include "files/lock.h"

// Windows: lock_win.cpp.
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

#include "files/cleanup.h"
#include "files/descriptor.h"
#include "files/lock_parts.h"

namespace koordel {

namespace locking {

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "-";
  // A name of one word, whatever the system holds.
  std::string host = name;
  for (char& c : host)
    if (c == ' ' || c == '\n') c = '_';
  return host;
}

std::uint64_t ownProcess() { return static_cast<std::uint64_t>(::getpid()); }

std::string startOf(std::uint64_t pid) {
  if (pid == 0 || pid > INT_MAX) return {};
  // Another user's process answers EPERM: it runs.
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return {};
  // The clock ticks since the boot at which the process started, and which boot that
  // was: an id that a process had before a restart is another process's after it.
  std::string boot;
  std::ifstream("/proc/sys/kernel/random/boot_id") >> boot;
  std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold blanks and parentheses of its own: fields count
  // from the last ")". The start is the 22nd field, the 19th after the state.
  const auto close = stat.rfind(')');
  if (boot.empty() || close == std::string::npos) return "-";
  std::size_t at = close + 1;
  for (int field = 0; field < 19 && at != std::string::npos; ++field) at = stat.find(' ', at + 1);
  if (at == std::string::npos) return "-";
  const std::string ticks = stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
  return ticks.empty() ? "-" : boot + "/" + ticks;
}

}  // namespace locking

namespace {

using locking::Holder;

// 0 when the lock is taken, EWOULDBLOCK when another holds it, else the error.
int tryFlock(int fd) {
  if (locking::locksFail()) return ENOLCK;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
  }
}

int waitFlock(int fd, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const int err = tryFlock(fd);
    if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) return err;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// `fd` is still what `path` names.
bool stillNamed(int fd, const std::string& path) {
  struct stat open{}, named{};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

AdvisoryLock::State stateOf(int err) {
  if (err == 0) return AdvisoryLock::State::Held;
  return err == EWOULDBLOCK ? AdvisoryLock::State::Busy : AdvisoryLock::State::NotPossible;
}

// The file system keeps no locks (a network folder without its lock service).
bool noLocksHere(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS; }

// This process's record in place of what the lock file `fd` held, on the disk (of the
// server, for a network folder), so that other computers read it whole.
bool writeRecord(int fd) {
  const std::string text = locking::textOf(locking::ownRecord());
  return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, text.data(), text.size()) &&
         (::fsync(fd) == 0 || errno == EINVAL);
}

// Puts the lock file `path`, whose holder has ended (`stale` as it was read), out of the
// way. What is moved aside is looked at first: another's lock file, made since, goes
// back. False when the file cannot be moved (a sticky folder, a folder without the right
// to write in it): then no lock can be had.
bool takeOver(const std::string& path, const struct stat& stale) {
  std::string aside;
  bool moved = false;
  Temporary mark = makeTemporary(path + "." + kTemporaryTag + std::to_string(::getpid()) + "-", false,
                                 [&](const std::string& name) {
                                   moved = ::rename(path.c_str(), name.c_str()) == 0;
                                   return moved;
                                 }, aside);
  if (!moved) return errno == ENOENT;  // another took it away first
  struct stat st{};
  const bool same = ::lstat(aside.c_str(), &st) == 0 && st.st_dev == stale.st_dev && st.st_ino == stale.st_ino;
  // Back under its name only where no third one took it meanwhile; where the folder
  // makes no second names, by rename.
  if (same || ::link(aside.c_str(), path.c_str()) == 0 || errno == EEXIST)
    ::unlink(aside.c_str());
  else
    ::rename(aside.c_str(), path.c_str());
  mark.forget();
  return true;
}

}  // namespace

AdvisoryLock::~AdvisoryLock() {
  if (state_ != State::Held) return;
  if (!removeOnRelease_.empty() && stillNamed(fd_.get(), removeOnRelease_)) ::unlink(removeOnRelease_.c_str());
  ::flock(fd_.get(), LOCK_UN);
}

AdvisoryLock::AdvisoryLock(AdvisoryLock&& other) noexcept
    : fd_(std::move(other.fd_)),
      removeOnRelease_(std::exchange(other.removeOnRelease_, std::string())),
      mark_(std::move(other.mark_)),
      state_(std::exchange(other.state_, State::NotPossible)),
      otherHost_(std::exchange(other.otherHost_, std::string())),
      withoutLocks_(std::exchange(other.withoutLocks_, false)) {}

AdvisoryLock& AdvisoryLock::operator=(AdvisoryLock&& other) noexcept {
  if (this != &other) {
    AdvisoryLock gone(std::move(*this));
    fd_ = std::move(other.fd_);
    removeOnRelease_ = std::exchange(other.removeOnRelease_, std::string());
    mark_ = std::move(other.mark_);
    state_ = std::exchange(other.state_, State::NotPossible);
    otherHost_ = std::exchange(other.otherHost_, std::string());
    withoutLocks_ = std::exchange(other.withoutLocks_, false);
  }
  return *this;
}

AdvisoryLock AdvisoryLock::tryLockFile(const std::string& path) {
  // A holder that is ending removes the file: the lock then taken on it locks nothing
  // that the next one sees, so it is taken again on the file that the name now gives.
  for (int attempt = 0; attempt < 8; ++attempt) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Whether this process made the file tells who holds it where the system keeps no
    // locks.
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666));
    const bool made = static_cast<bool>(fd);
    bool writable = made;
    if (!fd && errno == EEXIST) {
      fd = Fd(::open(path.c_str(), O_RDWR | kFlags));
      writable = static_cast<bool>(fd);
      if (!fd) fd = Fd(::open(path.c_str(), O_RDONLY | kFlags));
    }
    struct stat st{};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) break;
    AdvisoryLock lock;
    int err = tryFlock(fd.get());
    if (err == 0 && !stillNamed(fd.get(), path)) continue;
    bool recorded = false;
    lock.withoutLocks_ = noLocksHere(err);
    if (lock.withoutLocks_) {
      if (made) {
        // Made here: held, once its record is there for others to read.
        recorded = writeRecord(fd.get());
        err = recorded ? 0 : errno;
        if (!recorded) ::unlink(path.c_str());
      } else {
        const std::optional<locking::Record> record = locking::recordOf(fd.get());
        const Holder holder = record ? locking::holderOf(*record) : Holder::Gone;
        if (holder == Holder::Gone) {
          if (takeOver(path, st)) continue;
          return lock;  // NotPossible
        }
        lock.state_ = State::Busy;
        if (holder == Holder::Elsewhere) lock.otherHost_ = record->host;
        return lock;
      }
    }
    lock.state_ = stateOf(err);
    if (err != 0) return lock;
    // Who holds it, also where the system's lock says so: the file may be met later
    // where it does not (the same folder mounted without the lock service).
    if (writable && !recorded) writeRecord(fd.get());
    lock.fd_ = std::move(fd);
    if (st.st_uid == ::geteuid()) {
      lock.removeOnRelease_ = path;
      lock.mark_ = Temporary(path, false);
    }
    return lock;
  }
  // No lock file: the folder itself, which every copy that cannot make the file either
  // locks as well.
  AdvisoryLock lock;
  lock.fd_ = Fd(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int err = lock.fd_ ? tryFlock(lock.fd_.get()) : errno;
  lock.state_ = lock.fd_ ? stateOf(err) : State::NotPossible;
  lock.withoutLocks_ = lock.fd_ && noLocksHere(err);
  return lock;
}

AdvisoryLock AdvisoryLock::lockFile(const std::string& path, std::chrono::milliseconds patience) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) break;
    const int err = waitFlock(fd.get(), patience);
    if (err == 0 && !stillNamed(fd.get(), path)) continue;
    AdvisoryLock lock;
    lock.state_ = stateOf(err);
    if (err == 0) lock.fd_ = std::move(fd);
    return lock;
  }
  return AdvisoryLock();
}

AdvisoryLock AdvisoryLock::lockDescriptor(int fd, std::chrono::milliseconds patience) {
  AdvisoryLock lock;
  // A descriptor of its own on the same open file: the lock belongs to the open file,
  // and it is let go explicitly, since the owner's descriptor keeps the file open.
  lock.fd_ = Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (lock.fd_) lock.state_ = stateOf(waitFlock(lock.fd_.get(), patience));
  return lock;
}

}  // namespace koordel

#endif  // !_WIN32
