#pragma once
// Files as descriptors: the one owner that closes them, the one loop that reads and the
// one that writes, and the byte source and sink over a descriptor that every reader and
// writer of files goes through. Failures name the file as the caller gave it, with the
// system error and the operation.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "files/bytes.h"
#include "files/failure.h"

namespace koordel {

// The size in which files are read and written: large enough that system calls cost
// little beside the parsing, small enough to sit in the cache.
inline constexpr std::size_t kChunk = 64 * 1024;

// Owns a descriptor and closes it when it goes, also when a failure unwinds past it.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Hands the descriptor over; this owner holds none afterwards.
  int release();
  // Closes now: errno of a failed close(2), 0 when it worked or none was open.
  int close();

 private:
  int fd_ = -1;
};

// An existing file opened for reading; no descriptor, errno set, when it cannot be.
// A FIFO makes it wait for a writer: for names that a user may point anywhere, see
// openFileForReading.
Fd openForReading(const std::string& path);
// An existing regular file or folder opened for reading, `st` telling which. Anything
// else (a device, a FIFO, a socket) is not opened at all, since opening one may wait
// for ever or have effects of its own: no descriptor, errno 0, and `st` telling what it
// is. Otherwise no descriptor and errno set when it cannot be opened.
Fd openFileForReading(const std::string& path, struct stat& st);
// The file created, or emptied when it exists, for writing; no descriptor, errno set,
// when it cannot be. A file with other names besides this one (hard links) is not
// emptied, which would empty it under every name: this name gets a new file of its
// own. A FIFO that no one reads is not waited for: ENXIO.
Fd createForWriting(const std::string& path, mode_t mode = 0666);

// A file refused before a byte of it is read: no regular file where a list or a pane's
// text is wanted, or more than its reader can hold. Its kind is UnableToOpen.
class RefusedFile : public Failure {
 public:
  enum class Why {
    NotAFile,  // a device, a FIFO or a socket
    Folder,    // a folder (EISDIR)
    TooLarge,  // more bytes than limit() (EFBIG)
  };
  RefusedFile(Why why, std::string path, std::uint64_t limit = 0);
  // A file to be written that is no regular file, and no device that takes bytes as they
  // come (a FIFO, a socket, a disk): NotAFile, of the kind UnableToCreate.
  static RefusedFile asOutput(std::string path);
  Why why() const { return why_; }
  // The most bytes the reader takes, for TooLarge.
  std::uint64_t limit() const { return limit_; }

 private:
  RefusedFile(Why why, std::string path, FailureKind kind, FileOp op);
  Why why_;
  std::uint64_t limit_;
};

// read(2), or pread(2) at `offset` when it is not negative, tried again when a signal
// cuts it short: the bytes read, 0 at the end, -1 with errno set on a failure.
ssize_t readSome(int fd, char* buf, std::size_t n, off_t offset = -1);
// All `n` bytes written, on through signals and short writes; false, errno set, when a
// write fails.
bool writeAll(int fd, const char* data, std::size_t n);

// Reads a descriptor. A read error is a Failure on `path`, the name the caller gives the
// file, of the system error's kind.
class DescriptorSource : public ByteSource {
 public:
  static constexpr off_t kToTheEnd = std::numeric_limits<off_t>::max();

  // From the descriptor's current position; the source owns the descriptor.
  DescriptorSource(Fd fd, std::string path);
  // From the current position of a descriptor that stays open for its owner.
  DescriptorSource(int fd, std::string path);
  // The bytes from offset `begin` up to `end`, or to the end of the file, by pread: the
  // descriptor's own position stays, so that sources side by side can share it.
  DescriptorSource(Fd fd, std::string path, off_t begin, off_t end = kToTheEnd);
  DescriptorSource(int fd, std::string path, off_t begin, off_t end = kToTheEnd);

  std::size_t read(char* buf, std::size_t n) override;

 private:
  Fd owned_;
  int fd_;
  std::string path_;
  off_t at_ = -1;  // the next offset to pread, or -1 to read at the current position
  off_t end_ = kToTheEnd;
};

// The bytes of an open file from `begin` up to `end`, where the file ended when its
// reader looked, read by offset as DescriptorSource reads them. The file ends earlier
// only when another program cut it short meanwhile: what was read of it then is no
// list, neither the old one nor the new one, and reading it is a Failure of kind
// ChangedWhileRead on `path`.
class KnownRange : public ByteSource {
 public:
  KnownRange(int fd, const std::string& path, off_t begin, off_t end);
  std::size_t read(char* buf, std::size_t n) override;

 private:
  DescriptorSource bytes_;
  std::string path_;
  off_t at_, end_;
};

// Writes a descriptor. Write errors, and a failure to close an owned descriptor, are
// Failures on `path` of the system error's kind.
class DescriptorSink : public ByteSink {
 public:
  // close() closes the descriptor; a sink dropped without close(), as on a failure
  // path, closes it quietly.
  DescriptorSink(Fd fd, std::string path);
  // A descriptor that stays open for its owner (standard output); close() leaves it.
  DescriptorSink(int fd, std::string path);

  void write(const char* data, std::size_t n) override;
  void close() override;
  int descriptor() const { return fd_; }

 private:
  Fd owned_;
  int fd_;
  std::string path_;
};

// An existing file read from its start; a Failure of the error's kind when it cannot be
// opened, RefusedFile for a device, a FIFO or a socket.
std::unique_ptr<ByteSource> fileSource(const std::string& path);
// A file created or emptied for writing; a Failure of the error's kind when it cannot be
// created.
std::unique_ptr<ByteSink> fileSink(const std::string& path, mode_t mode = 0666);

}  // namespace koordel
