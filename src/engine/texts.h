#pragma once
// Texts that the engine makes elsewhere than in line: on a thread of their own, as they
// are written into their file, or kept in a file instead of memory; and the texts of
// files read each time they are written on. A list of ten million points passes through
// the road this way, a few blocks at a time.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "files/stamp.h"
#include "model/text.h"

namespace koordel::engine {

// The text that `make` gives, made on a thread of its own (where the system gives none,
// where the text is first looked at); a failure of `make` is met where the bytes are.
model::Text later(std::function<model::Text()> make);

// The same bytes as `text` kept in a new file at `path` instead of memory (see
// PrivateCopy): the system reads them back from the file as they are looked at. The text
// itself where that cannot be done: it only costs memory.
model::Text keptIn(const model::Text& text, const std::string& path);
// The same, written by a thread of its own: the text given up meanwhile waits for
// nothing, and the bytes in memory go as soon as they are in the file, whoever else
// held them.
model::Text keptLater(model::Text text, std::string path);

// The bytes of the file `path`, as they are or, `throughPane`, as a pane takes them
// (every line end CR LF). With `asRead`, the stamp of a user's file when the road first
// read it: a file that is not so when its bytes have been written on was changed by
// another program meanwhile, and the bytes are a Failure of kind ChangedWhileRead.
class FileText : public model::Text::Stream {
 public:
  explicit FileText(std::string path, bool throughPane = false, std::optional<FileStamp> asRead = std::nullopt)
      : path_(std::move(path)), throughPane_(throughPane), asRead_(asRead) {}
  void writeTo(ByteSink& out) const override;
  std::string file() const override { return throughPane_ ? std::string() : path_; }
  // The file read, whose lines the pane's copy has.
  std::string fileOfLines() const override { return path_; }
  std::optional<bool> endsWith(std::string_view suffix) const override;

 private:
  std::string path_;
  bool throughPane_;
  std::optional<FileStamp> asRead_;
};

// The bytes that `make` writes, made anew each time they are written, until they went
// into a file of their own once: from then on they are read from that file.
class MadeText : public model::Text::Stream {
 public:
  explicit MadeText(std::function<void(ByteSink&)> make) : make_(std::move(make)) {}
  void writeTo(ByteSink& out) const override;
  // Waits while the bytes are on their way into their file.
  std::string file() const override;
  std::optional<bool> endsWith(std::string_view suffix) const override;
  bool takeWayOut() const override;
  void land(ByteSink& out, const std::string& path) const override;

  // What stopped the making on the way into its file, once it is there or was stopped:
  // none when it went through or never set out.
  std::exception_ptr failure() const;

 private:
  // Where the bytes are: made anew each time, on their way into their file, or there.
  enum class Where { Anew, OnTheirWay, InTheirFile };
  std::function<void(ByteSink&)> make_;
  mutable std::mutex lock_;
  mutable std::condition_variable arrived_;
  mutable Where where_ = Where::Anew;
  mutable std::string path_;
  mutable std::exception_ptr failure_;
};

// The file that holds just the bytes of `t`, waited for while they are on their way
// there; empty when there is none.
inline std::string fileOf(const model::Text& t) {
  const model::Text::Stream* s = t.stream();
  return s ? s->file() : std::string();
}

}  // namespace koordel::engine
