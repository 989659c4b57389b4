/*
 * Opens, reads, writes and closes files by descriptor, and turns failed calls into exceptions that
 * carry errno, path and operation. The opening functions answer with an empty Fd and leave the
 * reason in errno; fileSource and fileSink look at it at once and throw, or move the Fd into a
 * source or sink. From there the bytes pass through readSome and writeAll. Since errno links these
 * layers, it is saved before another call can change it.
 */
#include "files/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "files/descriptor_parts.h"
#include "files/failure.h"

namespace koordel {

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far would leak if merely overwritten. Without the self-check, a move
    // onto itself would close the descriptor and go on holding its number.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int Fd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int Fd::close() {
  // Given up before the close, so that the destructor does not close the number a second time,
  // even after a failure.
  const int fd = release();
  if (fd < 0) return 0;
  // Not retried after EINTR: on Linux the descriptor is gone by then, and closing it
  // again could close one that another thread has just opened.
  return ::close(fd) == 0 ? 0 : errno;
}

// Opening, reading and writing by the Windows API are in descriptor_win.cpp.
#ifndef _WIN32
namespace {

using descriptors::failed;

bool blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool isFileOrFolder(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

}  // namespace

Fd openForReading(const std::string& path) { return Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); }

Fd openFileForReading(const std::string& path, struct stat& st) {
  // Looked at before opening, so that a device is not touched. A stat that fails is passed over:
  // the open below sets errno for itself.
  if (::stat(path.c_str(), &st) == 0 && !isFileOrFolder(st)) {
    errno = 0;
    return Fd();
  }
  // Not waiting, should a FIFO have taken the name since.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return fd;
  // Overwrites `st` with what was really opened, as the name may have changed hands since the
  // stat.
  if (::fstat(fd.get(), &st) != 0) return failed(fd);
  if (!isFileOrFolder(st)) {
    fd.close();
    errno = 0;
    return Fd();
  }
  if (!blocking(fd.get())) return failed(fd);
  return fd;
}

Fd createForWriting(const std::string& path, mode_t mode) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC;
  // No O_TRUNC here: the link count must be known before the file may be emptied.
  Fd fd(::open(path.c_str(), kFlags | O_NONBLOCK, mode));
  if (!fd) return fd;
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return failed(fd);
  // With names a and b on one file the count is 2: a is unlinked and b keeps the bytes. O_EXCL
  // then fails with EEXIST should another program have taken the name in between.
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
    fd.close();
    if (::unlink(path.c_str()) != 0) return Fd();
    return Fd(::open(path.c_str(), kFlags | O_EXCL, mode));
  }
  if (S_ISREG(st.st_mode) && ::ftruncate(fd.get(), 0) != 0) return failed(fd);
  if (!blocking(fd.get())) return failed(fd);
  return fd;
}
#endif  // !_WIN32

namespace {

int errorOf(RefusedFile::Why why) {
  switch (why) {
    case RefusedFile::Why::Folder:
      return EISDIR;
    case RefusedFile::Why::TooLarge:
      return EFBIG;
    case RefusedFile::Why::NotAFile:
      break;
  }
  return 0;
}

}  // namespace

RefusedFile::RefusedFile(Why why, std::string path, std::uint64_t limit)
    : Failure(FailureKind::UnableToOpen, std::move(path), errorOf(why), FileOp::Open), why_(why), limit_(limit) {}

RefusedFile::RefusedFile(Why why, std::string path, FailureKind kind, FileOp op)
    : Failure(kind, std::move(path), errorOf(why), op), why_(why), limit_(0) {}

RefusedFile RefusedFile::asOutput(std::string path) {
  return RefusedFile(Why::NotAFile, std::move(path), FailureKind::UnableToCreate, FileOp::Create);
}

#ifndef _WIN32
ssize_t readSome(int fd, char* buf, std::size_t n, off_t offset) {
  for (;;) {
    const ssize_t got = offset >= 0 ? ::pread(fd, buf, n, offset) : ::read(fd, buf, n);
    // EINTR comes only when nothing was read yet, so the retry loses no bytes. A short count goes
    // back as it is.
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}
#endif  // !_WIN32

// owned_ is declared before fd_ and so is filled first; the other way round, get() would run
// before the owner has its descriptor.
DescriptorSource::DescriptorSource(Fd fd, std::string path)
    : owned_(std::move(fd)), fd_(owned_.get()), path_(std::move(path)) {}

DescriptorSource::DescriptorSource(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

DescriptorSource::DescriptorSource(Fd fd, std::string path, off_t begin, off_t end)
    : owned_(std::move(fd)), fd_(owned_.get()), path_(std::move(path)), at_(begin), end_(end) {}

DescriptorSource::DescriptorSource(int fd, std::string path, off_t begin, off_t end)
    : fd_(fd), path_(std::move(path)), at_(begin), end_(end) {}

std::size_t DescriptorSource::read(char* buf, std::size_t n) {
  if (at_ >= 0) {
    if (at_ >= end_) return 0;
    n = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(n), end_ - at_));
  }
  const ssize_t got = readSome(fd_, buf, n, at_);
  if (got < 0) {
    const int err = errno;
    throw systemFailure(err, path_, FileOp::Read);
  }
  if (at_ >= 0) at_ += got;
  return static_cast<std::size_t>(got);
}

KnownRange::KnownRange(int fd, const std::string& path, off_t begin, off_t end)
    : bytes_(fd, path, begin, end), path_(path), at_(begin), end_(end) {}

std::size_t KnownRange::read(char* buf, std::size_t n) {
  const std::size_t got = bytes_.read(buf, n);
  // at_ keeps step with the offset in bytes_. For a range of 0 to 100 on a file cut to 60, 60
  // bytes come, then 0 with at_ still at 60, which throws. A request for 0 bytes proves nothing,
  // hence n > 0.
  if (got == 0 && n > 0 && at_ < end_) throw Failure(FailureKind::ChangedWhileRead, path_);
  at_ += static_cast<off_t>(got);
  return got;
}

DescriptorSink::DescriptorSink(Fd fd, std::string path)
    : owned_(std::move(fd)), fd_(owned_.get()), path_(std::move(path)) {}

DescriptorSink::DescriptorSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

void DescriptorSink::write(const char* data, std::size_t n) {
  if (!writeAll(fd_, data, n)) {
    const int err = errno;
    throw systemFailure(err, path_, FileOp::Write);
  }
}

void DescriptorSink::close() {
  if (!owned_) return;
  // Cleared first, so that descriptor() names no closed number even when the close below throws.
  fd_ = -1;
  if (const int err = owned_.close()) throw systemFailure(err, path_, FileOp::Close);
}

std::unique_ptr<ByteSource> fileSource(const std::string& path) {
  struct stat st{};
  Fd fd = openFileForReading(path, st);
  if (!fd) {
    const int err = errno;
    if (err == 0) throw RefusedFile(RefusedFile::Why::NotAFile, path);
    throw systemFailure(err, path, FileOp::Open);
  }
  // A folder gets this far too; on Linux its first read fails with EISDIR.
  return std::make_unique<DescriptorSource>(std::move(fd), path);
}

std::unique_ptr<ByteSink> fileSink(const std::string& path, mode_t mode) {
  Fd fd = createForWriting(path, mode);
  if (!fd) {
    const int err = errno;
    throw systemFailure(err, path, FileOp::Create);
  }
  return std::make_unique<DescriptorSink>(std::move(fd), path);
}

}  // namespace koordel
