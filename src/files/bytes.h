#pragma once
// Where the readers take their bytes from and the writers put theirs: a file, a string,
// a pipe, or a filter in between.
#include <cstddef>
#include <functional>
#include <string>

namespace koordel {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `n` bytes into `buf`; 0 at the end. Throws Failure on a read error.
  virtual std::size_t read(char* buf, std::size_t n) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `n` bytes or throws Failure.
  virtual void write(const char* data, std::size_t n) = 0;
  // Finishes the output; throws Failure when that fails.
  virtual void close() {}
};

// Reads a source that stays with its owner, who may still ask it things afterwards.
class BorrowedSource : public ByteSource {
 public:
  explicit BorrowedSource(ByteSource& source) : source_(source) {}
  std::size_t read(char* buf, std::size_t n) override { return source_.read(buf, n); }

 private:
  ByteSource& source_;
};

// Passes bytes on to a sink that stays with its owner.
class BorrowedSink : public ByteSink {
 public:
  explicit BorrowedSink(ByteSink& to) : to_(to) {}
  void write(const char* data, std::size_t n) override { to_.write(data, n); }

 private:
  ByteSink& to_;
};

// Collects what is written and hands the whole text over when the sink is closed.
class CollectingSink : public ByteSink {
 public:
  // `expected` bytes are made room for at once: a large text that grows bit by bit is
  // copied again and again.
  explicit CollectingSink(std::function<void(std::string)> done, std::size_t expected = 0) : done_(std::move(done)) {
    bytes_.reserve(expected);
  }
  void write(const char* data, std::size_t n) override { bytes_.append(data, n); }
  void close() override { done_(std::move(bytes_)); }

 private:
  std::function<void(std::string)> done_;
  std::string bytes_;
};

}  // namespace koordel
