#pragma once
// A text that a pane holds or a file is filled from: shared, never changed once made, so
// a pane filled from a list and saved again passes the same bytes along. A text may
// still be in the making on another thread (the batch works ahead of the road); its
// bytes are waited for where they are looked at. A large text that stays in a pane may
// be kept in a private file instead of memory (see keptIn()), and a text too large to
// hold may stay where it is, in a file or in the making, as a stream (see streamed()).
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/bytes.h"

namespace koordel::model {

class Text {
 public:
  Text() = default;  // no text at all
  explicit Text(std::string bytes) : made_(std::make_shared<const std::string>(std::move(bytes))) {}

  // The text that `make` gives, made on a thread of its own; a failure of `make` is met
  // where the bytes are looked at.
  static Text later(std::function<Text()> make);

  // Bytes that are not held in this process's memory: in a file, or made anew each time
  // they are written.
  class Stream {
   public:
    virtual ~Stream() = default;
    // Writes every byte to `out` (not closed).
    virtual void writeTo(ByteSink& out) const = 0;
    // A file that holds just these bytes, waited for while they are on their way there;
    // empty when there is none.
    virtual std::string file() const { return {}; }
    // Whether the bytes end with `suffix`; none when that takes reading them all.
    virtual std::optional<bool> endsWith(std::string_view /*suffix*/) const { return std::nullopt; }
  };
  // The bytes of `stream`. Writing them (writeTo()) passes them on as they come; looking
  // at them as a whole (view()) reads them into memory, once.
  static Text streamed(std::shared_ptr<const Stream> stream);
  // The bytes of this text, then `tail`, without a copy of this text's bytes.
  Text followedBy(std::string tail) const;
  // Writes the bytes to `out` (not closed), without reading a stream into memory.
  void writeTo(ByteSink& out) const;
  // The stream behind the text, once made; none for bytes in memory.
  const Stream* stream() const;
  bool endsWith(std::string_view suffix) const;

  explicit operator bool() const { return made_ || making_ || kept_ || streamed_; }
  // The bytes are there: looking at them does not wait.
  bool made() const {
    return made_ || kept_ || streamed_ || !making_ || making_->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // The bytes, once made, for as long as the text lives; rethrows the failure that
  // stopped the making.
  std::string_view view() const;
  // The bytes as a string. A text kept in a file is read into memory for it, once:
  // where a view does, view() costs nothing.
  const std::string& operator*() const;
  // The view's members: size(), data(), empty() and the like.
  struct Arrow {
    std::string_view bytes;
    const std::string_view* operator->() const { return &bytes; }
  };
  Arrow operator->() const { return {view()}; }
  // The same text, not just the same bytes.
  bool sameAs(const Text& other) const {
    return made_ == other.made_ && making_ == other.making_ && kept_ == other.kept_ && streamed_ == other.streamed_;
  }
  // The same text, or one of the two kept in a file from the other (see keptIn()):
  // the same bytes, told without looking at them.
  bool sameBytesAs(const Text& other) const;

  // The same bytes kept in a new file at `path` instead of memory: the file is made
  // (it must not exist) and its name removed at once, so that no other program can
  // reach it by name and nothing is left behind, then written and mapped privately; the
  // system reads the bytes back from it as they are looked at. This text itself where
  // that cannot be done: it only costs memory.
  Text keptIn(const std::string& path) const;
  // The same, written by a thread of its own: the text given up meanwhile waits for
  // nothing, and the bytes in memory go as soon as they are in the file, whoever else
  // held them.
  static Text keptLater(Text text, std::string path);
  // Kept in a file: the bytes looked at so far may leave memory, to be read back from
  // the file when looked at again. Does nothing for a text in memory.
  void mayLeaveMemory() const;
  bool kept() const { return resolved().kept_ != nullptr; }

 private:
  struct Kept;
  struct Streamed;
  // The made text this one waits for, once it is made; else this one.
  const Text& resolved() const;
  // keptIn(), given up (this text itself) as soon as `wanted` turns false.
  Text keptIn(const std::string& path, const std::function<bool()>& wanted) const;
  std::shared_ptr<const std::string> made_;
  std::shared_ptr<std::shared_future<Text>> making_;
  std::shared_ptr<const Kept> kept_;
  std::shared_ptr<const Streamed> streamed_;
};

// Reads a text from `begin` up to `end` in place, waiting for it first; it stays alive
// while it is read.
class TextSource : public ByteSource {
 public:
  explicit TextSource(Text text, std::size_t begin = 0, std::size_t end = std::string::npos);
  std::size_t read(char* buf, std::size_t n) override;

 private:
  Text text_;
  std::size_t at_;
  std::size_t end_;
};

}  // namespace koordel::model
