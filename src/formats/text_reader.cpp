/*
 * Reads list text from a byte source through one buffer, by line, fixed-width field or number.
 * Each reading method first calls ensure(), which refills the buffer, then looks at the bytes from
 * pos_ on and moves pos_ past what it took. A Ctrl-Z is never consumed, so once reached it stays
 * the end of the text. Line reads stop in front of the line end, and skipLine() has to be called
 * to go past it.
 */
#include "formats/text_reader.h"

#include <algorithm>
#include <cstring>

#include "files/descriptor.h"
#include "files/failure.h"
#include "formats/layout.h"
#include "formats/numbers.h"
#include "formats/scan.h"

namespace koordel {

namespace {

class MemorySource : public ByteSource {
 public:
  // Owns its bytes, so the view given to fromString() may end before the reader does.
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buf, std::size_t n) override {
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

TextReader::TextReader(std::unique_ptr<ByteSource> source) : source_(std::move(source)), buf_(kChunk) {}
TextReader::TextReader(TextReader&&) noexcept = default;
TextReader& TextReader::operator=(TextReader&&) noexcept = default;
TextReader::~TextReader() = default;

TextReader TextReader::openFile(const std::string& path) { return TextReader(fileSource(path)); }

TextReader TextReader::fromString(std::string_view bytes) {
  return TextReader(std::make_unique<MemorySource>(std::string(bytes)));
}

void TextReader::close() { source_.reset(); }

// True means at least one unread byte, not `n`: near the end fewer may be there, so callers asking
// for more clamp to len_ - pos_. A refill moves the bytes, so pointers and views into the buffer
// don't outlive the next call.
bool TextReader::ensure(std::size_t n) {
  if (len_ - pos_ >= n) return true;
  if (!exhausted_ && source_) {
    // Keep the unread bytes and read behind them, so that a token or a name field is
    // always whole in the buffer.
    if (pos_ > 0) {
      std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
      len_ -= pos_;
      pos_ = 0;
    }
    // A source may give less than asked, so only a read of 0 bytes counts as its end. With 2 bytes
    // unread and `n` 8, it reads on until 8 are there.
    while (len_ - pos_ < n && !exhausted_) {
      const std::size_t got = source_->read(buf_.data() + len_, buf_.size() - len_);
      if (got == 0) exhausted_ = true;
      len_ += got;
    }
  }
  return len_ > pos_;
}

bool TextReader::atEnd() { return !ensure(1) || buf_[pos_] == kCtrlZ; }

void TextReader::readLine(std::string& line) {
  line.clear();
  while (ensure(1)) {
    const char* start = buf_.data() + pos_;
    const char* end = buf_.data() + len_;
    const char* p = start;
    for (;;) {
      p = detail::findBelow(p, end, kCtrlZ + 1);
      if (p == end || *p == '\r' || *p == '\n' || *p == kCtrlZ) break;
      ++p;  // another control byte, part of the line
    }
    if (p != start) {
      line.append(start, static_cast<std::size_t>(p - start));
      pos_ += static_cast<std::size_t>(p - start);
      afterCR_ = false;
    }
    // Otherwise the buffer ran out within the line, and the next round appends the rest from a
    // refill.
    if (p != end) break;
  }
}

std::string TextReader::readLine() {
  std::string line;
  readLine(line);
  return line;
}

std::string TextReader::readNameField() {
  ensure(kNameField);
  const char* start = buf_.data() + pos_;
  const char* end = start + std::min(kNameField, len_ - pos_);
  const char* p = start;
  while (p != end && *p != '\r' && *p != '\n' && *p != kCtrlZ) ++p;
  if (p != start) afterCR_ = false;
  pos_ += static_cast<std::size_t>(p - start);
  return std::string(start, p);
}

void TextReader::skipLine() {
  while (ensure(1)) {
    const char c = buf_[pos_];
    if (c == kCtrlZ) return;
    ++pos_;
    consumed(c);
    if (c == '\n') return;
    if (c == '\r') {
      // The LF of a CR LF may lie beyond the buffered bytes, hence the refill before looking.
      if (ensure(1) && buf_[pos_] == '\n') {
        ++pos_;
        consumed('\n');
      }
      return;
    }
  }
}

bool TextReader::skipBlanks() {
  while (ensure(1)) {
    const char c = buf_[pos_];
    if (c == kCtrlZ) return false;
    if (static_cast<unsigned char>(c) > kLastBlank) return true;
    ++pos_;
    consumed(c);
  }
  return false;
}

std::string_view TextReader::takeToken() {
  // A run longer than kMaxToken is split, its rest left for the next read.
  ensure(kMaxToken);
  const char* start = buf_.data() + pos_;
  const char* end = start + std::min(kMaxToken, len_ - pos_);
  const char* p = detail::findBelow(start, end, kLastBlank + 1);
  pos_ += static_cast<std::size_t>(p - start);
  afterCR_ = false;
  return std::string_view(start, static_cast<std::size_t>(p - start));
}

double TextReader::readNumber() {
  if (atEnd()) throw InvalidInput(line_, "", NumberError::NothingLeft);
  // Blanks include line ends, so a number may come from a later line. Blanks with nothing behind
  // them give 0, while no bytes at all throw.
  if (!skipBlanks()) return 0.0;
  const long at = line_;
  const std::string_view token = takeToken();
  const NumberRead got = readNumberToken(token);
  if (got.error == NumberError::None) return got.value;
  throw InvalidInput(at, std::string(token), got.error, got.stoppedAt);
}

std::int32_t TextReader::readWholeNumber() {
  // Unlike readNumber(), gives 0 at the very end too.
  if (!skipBlanks()) return 0;
  const long at = line_;
  const std::string_view token = takeToken();
  const WholeNumberRead got = readWholeNumberToken(token);
  if (got.error == NumberError::None) return got.value;
  throw InvalidInput(at, std::string(token), got.error, got.stoppedAt);
}

}  // namespace koordel
