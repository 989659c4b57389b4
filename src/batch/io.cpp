#include "batch/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "batch/problems.h"
#include "pointlist/failure.h"

namespace koordel::batch {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Reads a descriptor, from its current position or with pread from a fixed offset.
class DescriptorSource : public ByteSource {
 public:
  DescriptorSource(int fd, bool owned, std::string shown, std::optional<off_t> from = std::nullopt)
      : fd_(fd), owned_(owned), shown_(std::move(shown)), at_(from) {}
  ~DescriptorSource() override {
    if (owned_) ::close(fd_);
  }
  std::size_t read(char* buf, std::size_t n) override {
    for (;;) {
      const ssize_t got = at_ ? ::pread(fd_, buf, n, *at_) : ::read(fd_, buf, n);
      if (got >= 0) {
        if (at_) *at_ += got;
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) throw Problem("cannot read " + shown_ + ": " + systemWords(errno));
    }
  }

 private:
  int fd_;
  bool owned_;
  std::string shown_;
  std::optional<off_t> at_;
};

class DescriptorSink : public ByteSink {
 public:
  DescriptorSink(int fd, bool owned, std::string shown) : fd_(fd), owned_(owned), shown_(std::move(shown)) {}
  ~DescriptorSink() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  void write(const char* data, std::size_t n) override {
    while (n > 0) {
      const ssize_t put = ::write(fd_, data, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw Problem("cannot write " + shown_ + ": " + systemWords(errno));
      }
      data += put;
      n -= static_cast<std::size_t>(put);
    }
  }
  void close() override {
    if (!owned_ || fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw Problem("cannot write " + shown_ + ": " + systemWords(errno));
  }

 private:
  int fd_;
  bool owned_;
  std::string shown_;
};

}  // namespace

Input::Input(int fd, std::string path, std::string shown, std::uint64_t size, std::optional<off_t> start)
    : fd_(fd), path_(std::move(path)), shown_(std::move(shown)), size_(size), start_(start) {}

Input::Input(Input&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), shown_(std::move(other.shown_)), size_(other.size_),
      start_(other.start_), used_(other.used_) {
  other.fd_ = -1;
}

Input::~Input() {
  if (!path_.empty() && fd_ >= 0) ::close(fd_);
}

Input Input::open(const std::string& arg) {
  if (arg == "-") {
    struct stat st{};
    std::uint64_t size = 0;
    std::optional<off_t> start;
    if (::fstat(0, &st) == 0 && S_ISREG(st.st_mode)) {
      const off_t at = ::lseek(0, 0, SEEK_CUR);
      if (at >= 0) {
        start = at;
        size = st.st_size > at ? static_cast<std::uint64_t>(st.st_size - at) : 0;
      }
    }
    return Input(0, std::string(), kStandardInput, size, start);
  }
  const int fd = ::open(arg.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Problem("cannot open " + arg + ": " + systemWords(errno));
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw Problem("cannot open " + arg + ": " + systemWords(err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw Problem("cannot open " + arg + ": " + systemWords(EISDIR));
  }
  return Input(fd, arg, arg, S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0, std::nullopt);
}

std::unique_ptr<ByteSource> Input::source() {
  used_ = true;
  return std::make_unique<DescriptorSource>(fd_, false, shown_);
}

TextReader Input::reread() const {
  if (!path_.empty()) return TextReader(std::make_unique<DescriptorSource>(fd_, false, shown_, off_t{0}));
  return TextReader(std::make_unique<DescriptorSource>(0, false, shown_, start_));
}

CountingSource::CountingSource(std::unique_ptr<ByteSource> inner, Progress& progress)
    : inner_(std::move(inner)), progress_(progress) {}

std::size_t CountingSource::read(char* buf, std::size_t n) {
  const std::size_t got = inner_->read(buf, n);
  if (got > 0 && !cut_) {
    if (const void* z = std::memchr(buf, 26, got)) {
      cut_ = true;
      const auto before = static_cast<std::size_t>(static_cast<const char*>(z) - buf);
      if (before > 0) last_ = buf[before - 1];
    } else {
      last_ = buf[got - 1];
    }
  }
  progress_.advance(got);
  return got;
}

PaneSource::PaneSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)), chunk_(kChunk, '\0') {}

std::size_t PaneSource::read(char* buf, std::size_t n) {
  while (at_ == out_.size() && !ended_) {
    out_.clear();
    at_ = 0;
    const std::size_t got = inner_->read(chunk_.data(), chunk_.size());
    if (got == 0) {
      filter_.finish(out_);
      ended_ = true;
    } else {
      filter_.feed(std::string_view(chunk_.data(), got), out_);
    }
  }
  const std::size_t take = std::min(n, out_.size() - at_);
  std::memcpy(buf, out_.data() + at_, take);
  at_ += take;
  return take;
}

CopyingSource::CopyingSource(std::unique_ptr<ByteSource> inner, std::unique_ptr<ByteSink> copy)
    : inner_(std::move(inner)), copy_(std::move(copy)) {}

std::size_t CopyingSource::read(char* buf, std::size_t n) {
  const std::size_t got = inner_->read(buf, n);
  if (got > 0) copy_->write(buf, got);
  else copy_->close();
  return got;
}

std::unique_ptr<ByteSink> scratchSink(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw Problem("cannot create the scratch file " + path + ": " + systemWords(errno));
  return std::make_unique<DescriptorSink>(fd, true, "the scratch file " + path);
}

std::uint64_t fileSize(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

TextReader countedReader(const std::string& path, Progress& progress) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Problem("cannot open the scratch file " + path + ": " + systemWords(errno));
  return TextReader(std::make_unique<CountingSource>(
      std::make_unique<DescriptorSource>(fd, true, "the scratch file " + path), progress));
}

std::unique_ptr<ByteSink> standardOutput() { return std::make_unique<DescriptorSink>(1, false, "standard output"); }

TeeSink::TeeSink(std::unique_ptr<ByteSink> first, std::unique_ptr<ByteSink> second)
    : first_(std::move(first)), second_(std::move(second)) {}

void TeeSink::write(const char* data, std::size_t n) {
  first_->write(data, n);
  second_->write(data, n);
}

void TeeSink::close() {
  first_->close();
  second_->close();
}

void pour(ByteSource& from, ByteSink& to) {
  std::string buf(kChunk, '\0');
  while (const std::size_t got = from.read(buf.data(), buf.size())) to.write(buf.data(), got);
}

}  // namespace koordel::batch
