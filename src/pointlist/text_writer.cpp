/*
 * Collects formatted text in a buffer and hands it to a byte sink, a file or a string, in large
 * pieces. Each append is followed by flushIfFull(); close() writes the rest and then closes the
 * sink. Without close() the bytes still in the buffer are not written.
 */
#include "pointlist/text_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "pointlist/failure.h"
#include "pointlist/numbers.h"

namespace koordel {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

class FileSink : public ByteSink {
 public:
  FileSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(const char* data, std::size_t n) override {
    while (n > 0) {
      // The system may take fewer bytes than asked, so the loop goes on with the rest.
      const ssize_t put = ::write(fd_, data, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw Failure(errnoMessage(errno, path_));
      }
      data += put;
      n -= static_cast<std::size_t>(put);
    }
  }
  void close() override {
    const int fd = fd_;
    // Cleared before the call, so that the destructor does not close the descriptor again when
    // this throws.
    fd_ = -1;
    if (::close(fd) != 0) throw Failure(errnoMessage(errno, path_));
  }

 private:
  int fd_;
  std::string path_;
};

class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void write(const char* data, std::size_t n) override { out_.append(data, n); }

 private:
  // Not a copy: the string must outlive the writer.
  std::string& out_;
};

}  // namespace

TextWriter::TextWriter(std::unique_ptr<ByteSink> sink) : sink_(std::move(sink)) {
  // A flush comes only after an append has reached the limit; the extra 512 bytes let a short last
  // piece fit without growing the buffer.
  buf_.reserve(kBufferSize + 512);
}
TextWriter::TextWriter(TextWriter&&) noexcept = default;
TextWriter& TextWriter::operator=(TextWriter&&) noexcept = default;
TextWriter::~TextWriter() = default;

TextWriter TextWriter::createFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw Failure(errnoMessage(errno, path));
  return TextWriter(std::make_unique<FileSink>(fd, path));
}

TextWriter TextWriter::toString(std::string& out) { return TextWriter(std::make_unique<StringSink>(out)); }

void TextWriter::flush() {
  if (!buf_.empty()) sink_->write(buf_.data(), buf_.size());
  buf_.clear();
}

void TextWriter::flushIfFull() {
  if (buf_.size() >= kBufferSize) flush();
}

TextWriter& TextWriter::text(std::string_view s, int width) {
  appendText(buf_, s, width);
  flushIfFull();
  return *this;
}

TextWriter& TextWriter::whole(std::int64_t n, int width) { return text(std::to_string(n), width); }

TextWriter& TextWriter::fixed(double v, int width) {
  appendFixed(buf_, v, width);
  flushIfFull();
  return *this;
}

TextWriter& TextWriter::endLine() {
  buf_ += "\r\n";
  flushIfFull();
  return *this;
}

void TextWriter::close() {
  if (!sink_) return;
  flush();
  // Moved out first, so that a second close() does nothing, even after the sink's own close fails.
  auto sink = std::move(sink_);
  sink->close();
}

}  // namespace koordel
