#include "pointlist/lock.h"

// Windows: lock_win.cpp.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "pointlist/cleanup.h"

namespace koordel {

namespace {

// 0 when the lock is taken, EWOULDBLOCK when another holds it, else the error.
int tryFlock(int fd) {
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
      state_(std::exchange(other.state_, State::NotPossible)) {}

AdvisoryLock& AdvisoryLock::operator=(AdvisoryLock&& other) noexcept {
  if (this != &other) {
    AdvisoryLock gone(std::move(*this));
    fd_ = std::move(other.fd_);
    removeOnRelease_ = std::exchange(other.removeOnRelease_, std::string());
    mark_ = std::move(other.mark_);
    state_ = std::exchange(other.state_, State::NotPossible);
  }
  return *this;
}

AdvisoryLock AdvisoryLock::tryLockFile(const std::string& path) {
  // A holder that is ending removes the file: the lock then taken on it locks nothing
  // that the next one sees, so it is taken again on the file that the name now gives.
  for (int attempt = 0; attempt < 8; ++attempt) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666));
    if (!fd) fd = Fd(::open(path.c_str(), O_RDONLY | kFlags));
    struct stat st{};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) break;
    AdvisoryLock lock;
    const int err = tryFlock(fd.get());
    if (err == 0 && !stillNamed(fd.get(), path)) continue;
    lock.state_ = stateOf(err);
    if (err != 0) return lock;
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
  lock.state_ = lock.fd_ ? stateOf(tryFlock(lock.fd_.get())) : State::NotPossible;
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
