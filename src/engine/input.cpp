/*
 * Bounds a file's list by the size its descriptor gives at opening, then reads each range through
 * a source of its own into the caller's buffer.
 */
#include "engine/input.h"

#include <sys/types.h>

#include <cerrno>

#include "files/failure.h"
#include "files/stamp.h"

namespace koordel::engine {

ListInFile::ListInFile(const std::string& path) : fd_(openForReading(path)), path_(path) {
  if (!fd_) {
    // Saved before anything else runs, since later calls may change errno.
    const int err = errno;
    throw systemFailure(err, path, FileOp::Open);
  }
  const std::optional<FileStamp> seen = stampOfDescriptor(fd_.get());
  if (!seen) {
    const int err = errno;
    throw systemFailure(err, path, FileOp::Open);
  }
  size_ = static_cast<std::uint64_t>(seen->size);
}

std::string_view ListInFile::bytes(std::uint64_t from, std::uint64_t to, std::string& buffer) const {
  KnownRange range(fd_.get(), path_, static_cast<off_t>(from), static_cast<off_t>(to));
  return readRange(range, static_cast<std::size_t>(to - from), buffer);
}

std::string_view readRange(ByteSource& source, std::size_t size, std::string& buffer) {
  buffer.resize(size);
  std::size_t got = 0;
  // A read may give less than asked: for 10 bytes, reads of 6 and then 0 leave a buffer of 6.
  while (got < buffer.size()) {
    const std::size_t n = source.read(buffer.data() + got, buffer.size() - got);
    if (n == 0) break;
    got += n;
  }
  buffer.resize(got);
  return buffer;
}

namespace {

class NoTally : public Tally {
 public:
  void advance(std::uint64_t) override {}
};

}  // namespace

Tally& noTally() {
  // One object serves every caller and thread, as it holds no state.
  static NoTally none;
  return none;
}

}  // namespace koordel::engine
