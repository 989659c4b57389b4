#include "files/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "files/failure.h"

#ifdef _WIN32
#include "files/wide.h"
#endif

namespace koordel {

// Windows: fileExists and eraseFile in files_win.cpp.
#ifndef _WIN32
bool fileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void eraseFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    const int err = errno;
    throw systemFailure(err, path, FileOp::Erase);
  }
}
#endif  // !_WIN32

namespace {

// `from` opened to be read whole: a regular file, or a Failure saying why not.
Fd openWhole(const std::string& from, int attempts) {
  struct stat st{};
  Fd source;
  int openError = 0;
  for (int attempt = 0; attempt < attempts && !source; ++attempt) {
    source = openFileForReading(from, st);
    if (!source) {
      openError = errno;
      if (openError == 0) throw RefusedFile(RefusedFile::Why::NotAFile, from);
      if (attempt + 1 < attempts) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (!source) throw Failure(FailureKind::UnableToOpen, from, openError, FileOp::Open);
  if (S_ISDIR(st.st_mode)) throw RefusedFile(RefusedFile::Why::Folder, from);
  return source;
}

}  // namespace

void copyFile(const std::string& from, const std::string& to) {
  Fd source = openWhole(from, 3);
  // Copying a file onto itself would empty it before it is read.
#ifdef _WIN32
  // The C runtime has no file identity: the volume and the file index tell it.
  win::Info from_info, to_info;
  if (win::infoOfDescriptor(source.get(), from_info) && win::infoOfPath(to, to_info) &&
      from_info.volume == to_info.volume && from_info.index == to_info.index)
    return;
#else
  struct stat from_st{}, to_st{};
  if (::fstat(source.get(), &from_st) == 0 && ::stat(to.c_str(), &to_st) == 0 && from_st.st_dev == to_st.st_dev &&
      from_st.st_ino == to_st.st_ino)
    return;
#endif
  std::unique_ptr<Replacement> target = replaceFile(to, {.accessFrom = from, .beforeCommit = {}});
  char buf[kChunk];
  try {
    for (;;) {
      const ssize_t got = readSome(source.get(), buf, sizeof buf);
      if (got < 0) {
        const int err = errno;
        throw systemFailure(err, from, FileOp::Read);
      }
      if (got == 0) break;
      target->write(buf, static_cast<std::size_t>(got));
    }
    target->ready();
    target->commit();
  } catch (const Failure& f) {
    const bool writing = f.op() == FileOp::Write || f.op() == FileOp::Close;
    if (f.path() != to || !writing) throw;
    throw Failure(FailureKind::UnableToWrite, to, f.systemError(), f.op());
  }
}

std::string readWholeFile(const std::string& path, std::uint64_t limit) {
  Fd in = openWhole(path, 1);
  struct stat st{};
  if (::fstat(in.get(), &st) == 0 && st.st_size > 0) {
    if (static_cast<std::uint64_t>(st.st_size) > limit) throw RefusedFile(RefusedFile::Why::TooLarge, path, limit);
  }
  std::string bytes;
  if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[kChunk];
  for (;;) {
    const ssize_t got = readSome(in.get(), buf, sizeof buf);
    if (got < 0) {
      const int err = errno;
      throw systemFailure(err, path, FileOp::Read);
    }
    if (got == 0) break;
    // A file that grows while it is read, or tells no size (as some system files do).
    if (bytes.size() + static_cast<std::size_t>(got) > limit) throw RefusedFile(RefusedFile::Why::TooLarge, path, limit);
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace koordel
