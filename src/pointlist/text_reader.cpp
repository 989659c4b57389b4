/*
 * Reads 8-bit text through one buffer that is refilled from a byte source, either a descriptor or
 * a string held in memory. The reading methods look at the next byte with peek(), which refills
 * the buffer when it is used up, and consume it with advance(), which keeps the line count. A
 * Ctrl-Z is looked at but left unread, so it goes on ending the input for later calls.
 */
#include "pointlist/text_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pointlist/failure.h"
#include "pointlist/numbers.h"

namespace koordel {

namespace {

constexpr int kCtrlZ = 26;
constexpr std::size_t kMaxToken = 255;

class FileSource : public ByteSource {
 public:
  FileSource(int fd, std::string path, bool owned) : fd_(fd), path_(std::move(path)), owned_(owned) {}
  ~FileSource() override {
    if (owned_) ::close(fd_);
  }
  std::size_t read(char* buf, std::size_t n) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buf, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      // A read interrupted by a signal is tried again; other errors end in a Failure that names
      // the path.
      if (errno != EINTR) throw Failure(errnoMessage(errno, path_));
    }
  }

 private:
  int fd_;
  std::string path_;
  bool owned_;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buf, std::size_t n) override {
    // At the end this is 0, which the reader takes as the end of the input.
    const std::size_t take = std::min(n, bytes_.size() - at_);
    std::memcpy(buf, bytes_.data() + at_, take);
    at_ += take;
    return take;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

}  // namespace

TextReader::TextReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buf_(64 * 1024) {}
TextReader::TextReader(TextReader&&) noexcept = default;
TextReader& TextReader::operator=(TextReader&&) noexcept = default;
TextReader::~TextReader() = default;

TextReader TextReader::openFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(errnoMessage(errno, path));
  return TextReader(std::make_unique<FileSource>(fd, path, true));
}

TextReader TextReader::fromString(std::string_view bytes) {
  return TextReader(std::make_unique<MemorySource>(std::string(bytes)));
}

TextReader TextReader::fromDescriptor(int fd) {
  // Not owned: the descriptor stays open when the reader goes, and "-" stands for the path in
  // messages.
  return TextReader(std::make_unique<FileSource>(fd, "-", false));
}

void TextReader::close() { source_.reset(); }

// Overwrites the buffer, so it may run only when every byte in it has been consumed.
bool TextReader::fill() {
  if (exhausted_ || !source_) return false;
  pos_ = 0;
  len_ = source_->read(buf_.data(), buf_.size());
  if (len_ == 0) exhausted_ = true;
  return len_ != 0;
}

int TextReader::peek() {
  if (pos_ == len_ && !fill()) return -1;
  // Unsigned, so that byte 255 comes out as 255 and not as -1, the sign of the end.
  return static_cast<unsigned char>(buf_[pos_]);
}

// Needs a byte that peek() has already seen. The byte is copied first, because the peek() after a
// CR may refill the buffer over it.
void TextReader::advance() {
  const char c = buf_[pos_++];
  // A CR followed by LF is one line end; the LF counts it.
  if (c == '\n' || (c == '\r' && peek() != '\n')) ++line_;
}

bool TextReader::atEnd() {
  const int c = peek();
  return c < 0 || c == kCtrlZ;
}

std::string TextReader::readLine() {
  std::string line;
  // Goes round again when a run stops at the buffer's end and not at a line end. A run holds no
  // line end, so the position can move without advance().
  for (int c; (c = peek()) >= 0 && c != '\r' && c != '\n' && c != kCtrlZ;) {
    // Take the run up to the next special byte in one piece.
    const char* start = buf_.data() + pos_;
    const char* end = buf_.data() + len_;
    const char* p = start;
    while (p != end && *p != '\r' && *p != '\n' && *p != kCtrlZ) ++p;
    line.append(start, static_cast<std::size_t>(p - start));
    pos_ += static_cast<std::size_t>(p - start);
  }
  return line;
}

std::string TextReader::readNameField() {
  std::string name;
  // The size is tested first, so a ninth byte stays unread for the next call.
  for (int c; name.size() < 8 && (c = peek()) >= 0 && c != '\r' && c != '\n' && c != kCtrlZ;) {
    name += static_cast<char>(c);
    advance();
  }
  return name;
}

void TextReader::skipLine() {
  for (int c; (c = peek()) >= 0 && c != kCtrlZ;) {
    advance();
    if (c == '\n') return;
    // The LF of a CR LF goes too, or the next read would find an empty line.
    if (c == '\r') {
      if (peek() == '\n') advance();
      return;
    }
  }
}

bool TextReader::skipBlanks() {
  for (int c; (c = peek()) >= 0 && c != kCtrlZ; advance())
    if (c > 32) return true;
  return false;
}

std::string TextReader::readToken() {
  std::string token;
  // A longer run is split: of 300 bytes the first call takes 255 and the next one 45.
  for (int c; token.size() < kMaxToken && (c = peek()) > 32; advance()) token += static_cast<char>(c);
  return token;
}

double TextReader::readNumber() {
  if (atEnd()) throw InvalidInput(line_, "");
  if (!skipBlanks()) return 0.0;
  // Taken after the blanks, so that the error names the token's line and not the one where the
  // search began.
  const long at = line_;
  const std::string token = readToken();
  if (const auto value = parseNumber(token)) return *value;
  throw InvalidInput(at, token);
}

std::int32_t TextReader::readWholeNumber() {
  // Unlike readNumber(), an input with nothing left gives 0 here and no error.
  if (!skipBlanks()) return 0;
  const long at = line_;
  const std::string token = readToken();
  if (const auto value = parseWholeNumber(token)) return *value;
  throw InvalidInput(at, token);
}

}  // namespace koordel
