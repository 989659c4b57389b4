#pragma once
// What the engine works on and whom it tells: the bytes of a list, in memory or in a
// file read where it lies, and the count of the bytes it has read.
#include <cstdint>
#include <string>
#include <string_view>

#include "files/descriptor.h"

namespace koordel::engine {

// The bytes of a list, read in ranges in any order and from any thread.
class ListBytes {
 public:
  virtual ~ListBytes() = default;
  virtual std::uint64_t size() const = 0;
  // Whether the bytes can be read again and in ranges: not those of a pipe.
  virtual bool rereadable() const { return true; }
  // The bytes from `from` up to `to` (offsets into the list, `to` at most size()): in
  // place where they are in memory, else read into `buffer`; the view lasts as long as
  // both. A list cut short meanwhile is a Failure of kind ChangedWhileRead.
  virtual std::string_view bytes(std::uint64_t from, std::uint64_t to, std::string& buffer) const = 0;

 protected:
  ListBytes() = default;
  ListBytes(const ListBytes&) = default;
  ListBytes& operator=(const ListBytes&) = default;
};

// A list in memory, which lives as long as this.
class ListInMemory : public ListBytes {
 public:
  explicit ListInMemory(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::string_view bytes(std::uint64_t from, std::uint64_t to, std::string&) const override {
    return bytes_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  }

 private:
  std::string_view bytes_;
};

// The file `path` as it was when this opened it: bytes appended later are not read, and
// a file cut short meanwhile fails to read (KnownRange). A file that cannot be opened is
// a Failure of the system error's kind.
class ListInFile : public ListBytes {
 public:
  explicit ListInFile(const std::string& path);
  std::uint64_t size() const override { return size_; }
  std::string_view bytes(std::uint64_t from, std::uint64_t to, std::string& buffer) const override;

 private:
  Fd fd_;
  std::string path_;
  std::uint64_t size_ = 0;
};

// Up to `size` bytes of `source` read into `buffer`, as many as it gives before it ends:
// a range of a file read whole.
std::string_view readRange(ByteSource& source, std::size_t size, std::string& buffer);

// Told of the bytes that the work on a list reads, from any of its threads, for a
// progress line; a thread that waits tells 0 now and then, so that the line goes on.
class Tally {
 public:
  virtual void advance(std::uint64_t bytes) = 0;

 protected:
  ~Tally() = default;
};

// The tally of work that nobody watches.
Tally& noTally();

}  // namespace koordel::engine
