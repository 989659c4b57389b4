#pragma once
// Buffered writing of 8-bit text lists; lines end with CR LF.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace koordel {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all `n` bytes or throws Failure.
  virtual void write(const char* data, std::size_t n) = 0;
  // Finishes the output; throws Failure when that fails.
  virtual void close() {}
};

class TextWriter {
 public:
  explicit TextWriter(std::unique_ptr<ByteSink> sink);
  // Creates the file, or empties an existing one.
  static TextWriter createFile(const std::string& path);
  static TextWriter toString(std::string& out);

  TextWriter(TextWriter&&) noexcept;
  TextWriter& operator=(TextWriter&&) noexcept;
  // Releases the file; output not yet closed is dropped on the floor only on failure paths.
  ~TextWriter();

  // `s` right-aligned in `width` columns, in full when longer.
  TextWriter& text(std::string_view s, int width = 0);
  TextWriter& whole(std::int64_t n, int width = 0);
  TextWriter& fixed(double v, int width);
  TextWriter& endLine();
  // Flushes and closes; a failure to do so is reported here.
  void close();

 private:
  void flushIfFull();
  void flush();

  std::unique_ptr<ByteSink> sink_;
  std::string buf_;
};

}  // namespace koordel
