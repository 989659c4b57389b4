/*
 * Gathers formatted text in a buffer and hands it to a byte sink, a file or a caller's string, in
 * large pieces. Text, numbers and line ends go into buf_ first, and flushIfFull then passes the
 * whole buffer on once it has reached the threshold. What remains goes out in close, which must
 * come last: the destructor does not flush.
 */
#include "formats/text_writer.h"

#include "files/descriptor.h"
#include "formats/numbers.h"

namespace koordel {

namespace {

// The buffer goes to the sink once it holds this much; a line or two more fits behind.
constexpr std::size_t kBufferSize = kChunk;

class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void write(const char* data, std::size_t n) override { out_.append(data, n); }

 private:
  // The caller's string, which must outlive the writer and is complete only after close.
  std::string& out_;
};

}  // namespace

TextWriter::TextWriter(std::unique_ptr<ByteSink> sink) : sink_(std::move(sink)) {
  buf_.reserve(kBufferSize + 512);
}
TextWriter::TextWriter(TextWriter&&) noexcept = default;
TextWriter& TextWriter::operator=(TextWriter&&) noexcept = default;
TextWriter::~TextWriter() = default;

TextWriter TextWriter::createFile(const std::string& path) { return TextWriter(fileSink(path)); }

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
  // Moved out first, so that the writer counts as closed even when the sink's close throws.
  auto sink = std::move(sink_);
  sink->close();
}

}  // namespace koordel
