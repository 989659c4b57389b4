/*
 * Moves bytes between descriptors and the batch commands through two small interfaces: a source
 * whose read returns 0 at the end, and a sink that is written and then closed. The descriptor
 * classes make the system calls, repeat reads and writes that a signal broke off, and turn other
 * failures into a Problem that names the stream. Other classes own an inner source or sink and
 * count, filter, prefix or cut what passes, so they can be stacked. Input holds the descriptor
 * that its sources only borrow, so it must outlive them.
 */
#include "batch/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "batch/problems.h"
#include "pointlist/failure.h"

namespace koordel::batch {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Reads a descriptor, from its current position or with pread from a fixed offset up
// to an end.
class DescriptorSource : public ByteSource {
 public:
  DescriptorSource(int fd, bool owned, std::string shown, std::optional<off_t> from = std::nullopt,
                   std::optional<off_t> end = std::nullopt)
      : fd_(fd), owned_(owned), shown_(std::move(shown)), at_(from), end_(end) {}
  ~DescriptorSource() override {
    if (owned_) ::close(fd_);
  }
  std::size_t read(char* buf, std::size_t n) override {
    // The end counts only together with a fixed offset. At 90 with the end at 100, a request for
    // 65536 bytes shrinks to 10, and the next call returns 0.
    if (at_ && end_) {
      if (*at_ >= *end_) return 0;
      n = std::min(n, static_cast<std::size_t>(*end_ - *at_));
    }
    for (;;) {
      // pread leaves the descriptor's own position alone, so several sources with offsets can
      // share one descriptor.
      const ssize_t got = at_ ? ::pread(fd_, buf, n, *at_) : ::read(fd_, buf, n);
      if (got >= 0) {
        if (at_) *at_ += got;
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) throw Problem("koordel-batch: cannot read " + shown_ + ": " + systemWords(errno));
    }
  }

 private:
  int fd_;
  bool owned_;
  std::string shown_;
  std::optional<off_t> at_;
  std::optional<off_t> end_;
};

class DescriptorSink : public ByteSink {
 public:
  DescriptorSink(int fd, bool owned, std::string shown) : fd_(fd), owned_(owned), shown_(std::move(shown)) {}
  // A destructor must not throw, so a failed close is reported only by close().
  ~DescriptorSink() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  void write(const char* data, std::size_t n) override {
    while (n > 0) {
      const ssize_t put = ::write(fd_, data, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw Problem("koordel-batch: cannot write " + shown_ + ": " + systemWords(errno));
      }
      // A write may take only part: of 100 bytes with 60 taken, the loop goes on with the last 40.
      data += put;
      n -= static_cast<std::size_t>(put);
    }
  }
  void close() override {
    if (!owned_ || fd_ < 0) return;
    const int fd = fd_;
    // Cleared before the system call, so that neither a second close() nor the destructor closes
    // the number again, even when this close throws.
    fd_ = -1;
    // Some file systems report a failed write only here.
    if (::close(fd) != 0) throw Problem("koordel-batch: cannot write " + shown_ + ": " + systemWords(errno));
  }

 private:
  int fd_;
  bool owned_;
  std::string shown_;
};

}  // namespace

Scratch::Scratch() {
  try {
    dir_ = std::make_unique<ScratchDir>();
  } catch (const Failure& f) {
    throw Problem("koordel-batch: cannot make a scratch folder: " + failureWords(f));
  }
}

std::string Scratch::file(const std::string& stem) {
  // The lock keeps two threads from taking the same serial number, which is what tells apart files
  // of one stem, such as 4-list and 5-list.
  const std::lock_guard<std::mutex> lock(mutex_);
  return dir_->file(std::to_string(serial_++) + "-" + stem);
}

Input::Input(int fd, bool owned, std::string shown, std::uint64_t size, std::optional<off_t> start)
    : fd_(fd), owned_(owned), shown_(std::move(shown)), size_(size), start_(start) {}

Input::Input(Input&& other) noexcept
    : fd_(other.fd_), owned_(other.owned_), shown_(std::move(other.shown_)), size_(other.size_),
      start_(other.start_) {
  // The moved-from object still holds the number but no longer closes it.
  other.owned_ = false;
}

Input::~Input() {
  if (owned_) ::close(fd_);
}

Input Input::open(const std::string& arg) {
  const bool standard = arg == "-";
  const int fd = standard ? 0 : ::open(arg.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Problem("koordel-batch: cannot open " + arg + ": " + systemWords(errno));
  // Built before the checks below, so that a throw from them closes the descriptor through the
  // destructor.
  Input input(fd, !standard, standard ? kStandardInput : arg, 0, std::nullopt);
  struct stat st{};
  if (::fstat(fd, &st) != 0) throw Problem("koordel-batch: cannot open " + input.shown_ + ": " + systemWords(errno));
  if (S_ISDIR(st.st_mode)) throw Problem("koordel-batch: cannot open " + input.shown_ + ": " + systemWords(EISDIR));
  if (S_ISREG(st.st_mode)) {
    // Standard input may have been read in part before; the list is what is left.
    const off_t at = standard ? ::lseek(fd, 0, SEEK_CUR) : 0;
    if (at >= 0) {
      // A redirected file of 1000 bytes already read up to 200 gets start 200 and size 800. A pipe
      // keeps size 0 and no start.
      input.start_ = at;
      input.size_ = st.st_size > at ? static_cast<std::uint64_t>(st.st_size - at) : 0;
    }
  }
  return input;
}

Input Input::copied(const std::string& copy) {
  Input input = open(copy);
  input.shown_ = kStandardInput;
  return input;
}

std::unique_ptr<ByteSource> Input::range(off_t begin, off_t end) const {
  return std::make_unique<DescriptorSource>(fd_, false, shown_, begin, end);
}

// Reads from the current position and moves it, so a second source would go on where the first one
// stopped.
std::unique_ptr<ByteSource> Input::source() { return std::make_unique<DescriptorSource>(fd_, false, shown_); }

TextReader Input::reread() const {
  return TextReader(std::make_unique<DescriptorSource>(fd_, false, shown_, start_));
}

CountingSource::CountingSource(std::unique_ptr<ByteSource> inner, Progress& progress)
    : inner_(std::move(inner)), progress_(progress) {}

std::size_t CountingSource::read(char* buf, std::size_t n) {
  const std::size_t got = inner_->read(buf, n);
  if (got > 0 && !cut_) {
    // Text ends at byte 26. For "ab", LF, 26 the last byte is LF; when 26 comes first in a chunk,
    // the last byte of the chunk before stands.
    if (const void* z = std::memchr(buf, 26, got)) {
      cut_ = true;
      const auto before = static_cast<std::size_t>(static_cast<const char*>(z) - buf);
      if (before > 0) last_ = buf[before - 1];
    } else {
      last_ = buf[got - 1];
    }
  }
  // Bytes after the cut count as well, since progress measures what was read, not what is text.
  progress_.advance(got);
  return got;
}

PaneSource::PaneSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)), chunk_(kChunk, '\0') {}

std::size_t PaneSource::read(char* buf, std::size_t n) {
  // The filter may give nothing for a chunk, and returning 0 then would look like the end, so
  // reading goes on until there is output or the input is over.
  while (at_ == out_.size() && !ended_) {
    out_.clear();
    at_ = 0;
    const std::size_t got = inner_->read(chunk_.data(), chunk_.size());
    if (got == 0) {
      // Lets the filter give out whatever it still holds back.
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

PrefixSource::PrefixSource(std::string prefix, std::unique_ptr<ByteSource> inner)
    : prefix_(std::move(prefix)), inner_(std::move(inner)) {}

std::size_t PrefixSource::read(char* buf, std::size_t n) {
  if (at_ < prefix_.size()) {
    const std::size_t take = std::min(n, prefix_.size() - at_);
    std::memcpy(buf, prefix_.data() + at_, take);
    at_ += take;
    // A short read is allowed, so prefix and inner bytes are never mixed in one call.
    return take;
  }
  return inner_->read(buf, n);
}

std::unique_ptr<ByteSink> scratchSink(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw Problem("koordel-batch: cannot create the scratch file " + path + ": " + systemWords(errno));
  return std::make_unique<DescriptorSink>(fd, true, "the scratch file " + path);
}

std::uint64_t fileSize(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::unique_ptr<ByteSource> scratchSource(const std::string& path, Progress& progress) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Problem("koordel-batch: cannot open the scratch file " + path + ": " + systemWords(errno));
  return std::make_unique<CountingSource>(std::make_unique<DescriptorSource>(fd, true, "the scratch file " + path),
                                          progress);
}

TextReader countedReader(const std::string& path, Progress& progress) {
  return TextReader(scratchSource(path, progress));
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

DropFirstLine::DropFirstLine(std::unique_ptr<ByteSink> next) : next_(std::move(next)) {}

void DropFirstLine::write(const char* data, std::size_t n) {
  if (dropping_) {
    const void* end = std::memchr(data, '\n', n);
    // The first line may span several writes; all are dropped until one holds its LF.
    if (!end) return;
    dropping_ = false;
    const auto skip = static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1;
    data += skip;
    n -= skip;
  }
  if (n > 0) next_->write(data, n);
}

void DropFirstLine::close() { next_->close(); }

DropFirstBytes::DropFirstBytes(std::uint64_t n, std::unique_ptr<ByteSink> next) : left_(n), next_(std::move(next)) {}

void DropFirstBytes::write(const char* data, std::size_t n) {
  // With 5 bytes left to drop, a write of 3 vanishes whole, and of the next 4 the last 2 pass. The
  // minimum is taken in 64 bits so that a large count is not cut short.
  const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(left_, n));
  left_ -= skip;
  if (n > skip) next_->write(data + skip, n - skip);
}

void DropFirstBytes::close() { next_->close(); }

void pour(ByteSource& from, ByteSink& to) {
  // The copy stops at the first read of 0, so a source may return that only at its end.
  std::string buf(kChunk, '\0');
  while (const std::size_t got = from.read(buf.data(), buf.size())) to.write(buf.data(), got);
}

}  // namespace koordel::batch
