#pragma once
// Byte-exact reading of 8-bit text lists. LF, CR LF and a lone CR end a line;
// a Ctrl-Z byte ends the input.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace koordel {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `n` bytes into `buf`; 0 at the end. Throws Failure on a read error.
  virtual std::size_t read(char* buf, std::size_t n) = 0;
};

class TextReader {
 public:
  explicit TextReader(std::unique_ptr<ByteSource> source);
  // Opens an existing file; a missing one is "File not found".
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
  // Up to 8 bytes of the current line, stopping before CR, LF or Ctrl-Z.
  std::string readNameField();
  // One number token; crosses line ends. Only blanks left before the end give 0;
  // nothing left at all, or a token that is no number, is "Invalid input".
  double readNumber();
  // One whole-number token; 0 at the end of the input.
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
  // The token at the read position (bytes above 32, at most 255).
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
