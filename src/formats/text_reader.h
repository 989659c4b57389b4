#pragma once
// Byte-exact reading of 8-bit text lists. LF, CR LF and a lone CR end a line;
// a Ctrl-Z byte ends the input.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/bytes.h"

namespace koordel {

class TextReader {
 public:
  explicit TextReader(std::unique_ptr<ByteSource> source);
  // Opens an existing file; a Failure of the system error's kind (FileNotFound for a
  // missing one) when it cannot be opened.
  static TextReader openFile(const std::string& path);
  static TextReader fromString(std::string_view bytes);

  TextReader(TextReader&&) noexcept;
  TextReader& operator=(TextReader&&) noexcept;
  ~TextReader();

  // No byte left, or the next byte is Ctrl-Z.
  bool atEnd();
  // The rest of the current line, without its line end, which stays unread.
  std::string readLine();
  void readLine(std::string& line);
  // The name field: up to kNameField bytes of the current line, stopping before CR, LF
  // or Ctrl-Z.
  std::string readNameField();
  // One number token; crosses line ends. Only blanks left before the end give 0;
  // nothing left at all, or a token that is no number, is InvalidInput.
  double readNumber();
  // One whole-number token; 0 at the end of the input, InvalidInput for a token that is
  // no whole number of 32 bits.
  std::int32_t readWholeNumber();
  // Moves past the next line end; stops before Ctrl-Z.
  void skipLine();
  // 1-based number of the line that the next byte belongs to.
  long line() const { return line_; }
  void close();

 private:
  // Makes at least `n` unread bytes available unless the input ends first; false when
  // none is left at all.
  bool ensure(std::size_t n);
  // Counts a line end in the byte just consumed: CR LF counts once.
  void consumed(char c) {
    if (c == '\r') {
      ++line_;
      afterCR_ = true;
    } else {
      if (c == '\n' && !afterCR_) ++line_;
      afterCR_ = false;
    }
  }
  // Skips bytes below 33; false when the input ends first.
  bool skipBlanks();
  // The token at the read position (bytes above kLastBlank, at most kMaxToken).
  std::string_view takeToken();

  std::unique_ptr<ByteSource> source_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool exhausted_ = false;
  bool afterCR_ = false;
  long line_ = 1;
};

}  // namespace koordel
