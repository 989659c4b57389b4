#pragma once
// Texts of the road that the batch does not hold in memory: a file's bytes, read each
// time they are written on, and a text that is made only as it is written into its
// file and read from there afterwards. A list of ten million points passes through the
// road this way in a few blocks at a time.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "files/stamp.h"
#include "model/text.h"

namespace koordel::batch {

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
  std::optional<bool> endsWith(std::string_view suffix) const override;
  // The file read, and whether its bytes go through the pane filter on the way.
  const std::string& path() const { return path_; }
  bool throughPane() const { return throughPane_; }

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

  // Takes the bytes' way into a file of their own, unless they have one or are on their
  // way there already: then false.
  bool setOut() const;
  // After setOut(): writes them to `out`, a new file that holds them from then on at
  // `path` (empty: a file that cannot be read back). Throws what the making threw.
  void land(ByteSink& out, const std::string& path) const;
  // What stopped the making on the way into its file, once it is there or was stopped:
  // none when it went through or never set out.
  std::exception_ptr failure() const;

 private:
  enum class Way { Home, Out, Landed };
  std::function<void(ByteSink&)> make_;
  mutable std::mutex lock_;
  mutable std::condition_variable landed_;
  mutable Way way_ = Way::Home;
  mutable std::string path_;
  mutable std::exception_ptr failure_;
};

// The file that holds just the bytes of `t`, waited for while they are on their way
// there; empty when there is none.
inline std::string fileOf(const model::Text& t) {
  const model::Text::Stream* s = t.stream();
  return s ? s->file() : std::string();
}

}  // namespace koordel::batch
