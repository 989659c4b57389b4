#pragma once
// Buffered writing of 8-bit text lists; lines end with CR LF.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/bytes.h"

namespace koordel {

class TextWriter {
 public:
  explicit TextWriter(std::unique_ptr<ByteSink> sink);
  // Creates the file, or empties an existing one; a Failure of the system error's kind
  // when it cannot be created.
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
  // What `append(std::string&)` appends, written straight into the buffer: a line put
  // together by a function of the formats, without a copy of its own.
  template <class Append>
  TextWriter& put(Append&& append) {
    append(buf_);
    flushIfFull();
    return *this;
  }
  // Flushes and closes; a failure to do so is reported here.
  void close();

 private:
  void flushIfFull();
  void flush();

  std::unique_ptr<ByteSink> sink_;
  std::string buf_;
};

}  // namespace koordel
