#pragma once
// Byte sources and sinks around the core's reader and writer: the user's input (a file
// or standard input), scratch files, standard output, and the taps that count bytes for
// the progress line or cut the first or last bytes off a stream.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "batch/progress.h"
#include "engine/input.h"
#include "files/files.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "formats/pane_filter.h"

namespace koordel::batch {

// The scratch folder, shared by steps that run side by side: each name it gives is new.
class Scratch {
 public:
  // Throws Problem when no folder can be made.
  Scratch();
  // A path in the folder for a new file, its name ending in `stem`.
  std::string file(const std::string& stem);

 private:
  std::unique_ptr<ScratchDir> dir_;
  std::mutex mutex_;
  unsigned serial_ = 0;
};

// Removes the temporaries of this run when a signal ends it (SIGINT, SIGTERM, SIGHUP),
// and what ended runs left in the scratch folder and beside `files` (the command's
// FILE arguments; "-" is standard input).
void guardTemporaries(const std::vector<std::string>& files);

// A file's name as messages give it: the path, or for a file in a scratch folder "the
// scratch file" and the path, so that the user does not look for it beside the list.
std::string nameInMessages(const std::string& path);

// The names that messages give standard input and standard output.
inline constexpr const char* kStandardInput = "(standard input)";
inline constexpr const char* kStandardOutput = "standard output";

// The list a command reads: a named file, or standard input for "-". The engine reads
// it in ranges (ListBytes), from where the list starts.
class Input : public engine::ListBytes {
 public:
  // Opens `arg` for reading; a Failure on it when it cannot be opened or is a folder,
  // a Problem for standard input that was closed as the program started, and for a
  // pattern that matched no file (see isUnmatchedPattern).
  // A device, which never ends (/dev/zero) or is no list at all, and a socket are
  // refused with a Problem before they are opened; pipes, named or on standard input,
  // are read, and so are a terminal and /dev/null.
  static Input open(const std::string& arg);
  // Standard input that was copied to the file `copy` because it cannot be read twice.
  static Input copied(const std::string& copy);

  // The name as messages show it.
  const std::string& shown() const { return shown_; }
  // Bytes in it, 0 when that is not known beforehand (a pipe).
  std::uint64_t size() const override { return size_; }
  // A regular file, which can be read again and in pieces; not a pipe or a terminal.
  bool rereadable() const override { return start_.has_value(); }
  // By range(), only when rereadable().
  std::string_view bytes(std::uint64_t from, std::uint64_t to, std::string& buffer) const override;

  // The bytes of the list, once: a file from where the list starts, a pipe or a terminal
  // from its current position; read errors name the input.
  std::unique_ptr<ByteSource> source();
  // The bytes from `begin` up to `end`, read in place; only when rereadable(). The
  // input starts at offset begin(). Nothing past where the file ended when it was
  // opened is read, and a file that ends before that was cut short meanwhile: a
  // Failure of kind ChangedWhileRead on shown(). So do source() and reread().
  std::unique_ptr<ByteSource> range(off_t begin, off_t end) const;
  off_t begin() const { return start_.value_or(0); }
  // A new reader from the start, for looking up a line after a failure; only when
  // rereadable().
  TextReader reread() const;

 private:
  Input(Fd owned, int fd, std::string shown);

  Fd owned_;  // none for standard input, which stays open
  int fd_;
  std::string shown_;
  std::uint64_t size_ = 0;
  std::optional<off_t> start_;  // where a regular file begins (standard input may be part-read)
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

// `prefix`, then the bytes of `inner`.
class PrefixSource : public ByteSource {
 public:
  PrefixSource(std::string prefix, std::unique_ptr<ByteSource> inner);
  std::size_t read(char* buf, std::size_t n) override;

 private:
  std::string prefix_;
  std::size_t at_ = 0;
  std::unique_ptr<ByteSource> inner_;
};

// A file of the scratch folder: created or emptied, written, closed; failures are the
// core's, on `path`.
std::unique_ptr<ByteSink> scratchSink(const std::string& path);
// A scratch file read from its start, the progress line counting.
std::unique_ptr<ByteSource> scratchSource(const std::string& path, Progress& progress);
TextReader countedReader(const std::string& path, Progress& progress);

// Throws a Problem when standard output was closed as the program started: what a
// filter wrote there would be thrown away.
void needStandardOutput();
// Standard output, after needStandardOutput(); write errors name it.
std::unique_ptr<ByteSink> standardOutput();

// Passes everything after the first line end on to `next`.
class DropFirstLine : public ByteSink {
 public:
  explicit DropFirstLine(std::unique_ptr<ByteSink> next);
  void write(const char* data, std::size_t n) override;
  void close() override;

 private:
  std::unique_ptr<ByteSink> next_;
  bool dropping_ = true;
};

// Passes everything after the first `n` bytes on to `next`.
class DropFirstBytes : public ByteSink {
 public:
  DropFirstBytes(std::uint64_t n, std::unique_ptr<ByteSink> next);
  void write(const char* data, std::size_t n) override;
  void close() override;

 private:
  std::uint64_t left_;
  std::unique_ptr<ByteSink> next_;
};

// Copies all of `from` into `to` without closing `to`.
void pour(ByteSource& from, ByteSink& to);

}  // namespace koordel::batch
