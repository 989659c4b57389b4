/*
 * Turns failed opens, reads, writes and erasures into exceptions that carry the path, the system
 * error and the step. Copying and whole-file reading both move blocks of up to kChunk bytes
 * through a stack buffer until a read returns 0.
 */
#include "pointlist/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "pointlist/failure.h"

namespace koordel {

bool fileExists(const std::string& path) {
  struct stat st{};
  // stat follows symbolic links, so a dangling link counts as missing, as does a path that cannot
  // be examined.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void eraseFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    // Saved first, since building the exception may change errno.
    const int err = errno;
    throw systemFailure(err, path, FileOp::Erase);
  }
}

void eraseIfExists(const std::string& path) {
  if (fileExists(path)) eraseFile(path);
}

void copyFile(const std::string& from, const std::string& to) {
  Fd source;
  int openError = 0;
  for (int attempt = 0; attempt < 3 && !source; ++attempt) {
    source = openForReading(from);
    if (!source) {
      // Kept before the sleep, which may overwrite errno; the last attempt's error is reported.
      openError = errno;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!source) throw Failure(FailureKind::UnableToOpen, from, openError, FileOp::Open);
  // Copying a file onto itself would empty it before it is read.
  struct stat from_st{}, to_st{};
  // Equal device and inode mean one file, even under two names; a missing target fails stat and
  // the copy goes on.
  if (::fstat(source.get(), &from_st) == 0 && ::stat(to.c_str(), &to_st) == 0 && from_st.st_dev == to_st.st_dev &&
      from_st.st_ino == to_st.st_ino)
    return;
  Fd target = createForWriting(to);
  if (!target) {
    const int err = errno;
    throw Failure(FailureKind::UnableToCreate, to, err, FileOp::Create);
  }
  char buf[kChunk];
  for (;;) {
    const ssize_t got = readSome(source.get(), buf, sizeof buf);
    if (got < 0) {
      const int err = errno;
      throw systemFailure(err, from, FileOp::Read);
    }
    if (got == 0) break;
    if (!writeAll(target.get(), buf, static_cast<std::size_t>(got))) {
      const int err = errno;
      throw Failure(FailureKind::UnableToWrite, to, err, FileOp::Write);
    }
  }
  // Closed explicitly because some write errors show only at close.
  if (const int err = target.close()) throw Failure(FailureKind::UnableToWrite, to, err, FileOp::Close);
}

std::string readWholeFile(const std::string& path) {
  Fd in = openForReading(path);
  if (!in) {
    const int err = errno;
    throw Failure(FailureKind::UnableToOpen, path, err, FileOp::Open);
  }
  std::string bytes;
  char buf[kChunk];
  for (;;) {
    const ssize_t got = readSome(in.get(), buf, sizeof buf);
    if (got < 0) {
      const int err = errno;
      throw systemFailure(err, path, FileOp::Read);
    }
    if (got == 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace koordel
