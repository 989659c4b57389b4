#pragma once
// Byte sources and sinks around the core's reader and writer: the user's input (a file
// or standard input), scratch files, standard output, and the taps that count bytes
// for the progress line or keep a copy of a stream that cannot be read twice.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "batch/progress.h"
#include "pointlist/files.h"
#include "pointlist/text_reader.h"
#include "pointlist/text_writer.h"

namespace koordel::batch {

// The name that messages give standard input.
inline constexpr const char* kStandardInput = "(standard input)";

// The list a command reads: a named file, or standard input for "-".
class Input {
 public:
  // Opens `arg` for reading; throws Problem ("cannot open cat.txt: no such file").
  static Input open(const std::string& arg);
  ~Input();
  Input(Input&& other) noexcept;
  Input& operator=(Input&&) = delete;

  // The name as messages show it.
  const std::string& shown() const { return shown_; }
  // Bytes in it, 0 when that is not known beforehand (a pipe).
  std::uint64_t size() const { return size_; }
  bool isStandardInput() const { return path_.empty(); }
  // True when it can be read again from its start: a named file or a redirected file.
  bool rereadable() const { return !path_.empty() || start_.has_value(); }

  // The bytes from the start, once; read errors name the input.
  std::unique_ptr<ByteSource> source();
  // A new reader from the start, for looking up a line after a failure; only when
  // rereadable().
  TextReader reread() const;

 private:
  Input(int fd, std::string path, std::string shown, std::uint64_t size, std::optional<off_t> start);

  int fd_;
  std::string path_;  // empty for standard input
  std::string shown_;
  std::uint64_t size_;
  std::optional<off_t> start_;  // where a redirected standard input began
  bool used_ = false;
};

// Counts the bytes that pass for the progress line and notes whether the text ended with
// a line end, which tells whether a failure "after the last line" is on that line.
class CountingSource : public ByteSource {
 public:
  CountingSource(std::unique_ptr<ByteSource> inner, Progress& progress);
  std::size_t read(char* buf, std::size_t n) override;
  // The last byte before the end or before a Ctrl-Z was CR or LF.
  bool endedWithLineEnd() const { return last_ == '\n' || last_ == '\r'; }

 private:
  std::unique_ptr<ByteSource> inner_;
  Progress& progress_;
  char last_ = 0;
  bool cut_ = false;  // a Ctrl-Z was seen; nothing after it counts as text
};

// The bytes of `inner` as a text pane turns them: valid UTF-8 with CR LF line ends.
class PaneSource : public ByteSource {
 public:
  explicit PaneSource(std::unique_ptr<ByteSource> inner);
  std::size_t read(char* buf, std::size_t n) override;

 private:
  std::unique_ptr<ByteSource> inner_;
  PaneFilter filter_;
  std::string chunk_;
  std::string out_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

// Passes `inner` on and writes a copy of every byte to `copy`, for an input that has to
// be read once more after a failure.
class CopyingSource : public ByteSource {
 public:
  CopyingSource(std::unique_ptr<ByteSource> inner, std::unique_ptr<ByteSink> copy);
  std::size_t read(char* buf, std::size_t n) override;

 private:
  std::unique_ptr<ByteSource> inner_;
  std::unique_ptr<ByteSink> copy_;
};

// A file of the scratch folder: created or emptied, written, closed.
std::unique_ptr<ByteSink> scratchSink(const std::string& path);
// Reads a file with the progress line counting.
TextReader countedReader(const std::string& path, Progress& progress);
// Size of a file, 0 when it cannot be told.
std::uint64_t fileSize(const std::string& path);

// Standard output; write errors name it.
std::unique_ptr<ByteSink> standardOutput();

// Writes everything to both sinks.
class TeeSink : public ByteSink {
 public:
  TeeSink(std::unique_ptr<ByteSink> first, std::unique_ptr<ByteSink> second);
  void write(const char* data, std::size_t n) override;
  void close() override;

 private:
  std::unique_ptr<ByteSink> first_;
  std::unique_ptr<ByteSink> second_;
};

// Copies all of `from` into `to` without closing `to`.
void pour(ByteSource& from, ByteSink& to);

}  // namespace koordel::batch
