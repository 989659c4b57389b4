#pragma once
// A text that a pane holds or a file is filled from: shared, never changed once made, so
// a pane filled from a list and saved again passes the same bytes along. A text may
// still be in the making elsewhere (pending()): its bytes are waited for where they are
// looked at. A large text that stays in a pane may be held outside the heap instead of
// memory (held()), and a text too large to hold may stay where it is, in a file or in
// the making, as a stream (streamed()). Who makes texts elsewhere and where they are
// held is the engine's business; a text only tells what it is.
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

  // The text that `making` gives, once given; its failure is met where the bytes are
  // looked at. `making` is held by this text and its copies alone, so that whoever makes
  // the text can tell by a weak pointer to it that no one wants it any more.
  static Text pending(std::shared_ptr<const std::shared_future<Text>> making);

  // Bytes held in place outside the heap (a file mapped into memory, say).
  class Held {
   public:
    virtual ~Held() = default;
    virtual std::string_view bytes() const = 0;
    // The bytes looked at so far may leave memory, to be read back when looked at again.
    virtual void mayLeaveMemory() const {}
  };
  // The bytes of `held`, a copy of the bytes of `from`: the two are told to be the same
  // bytes without a look at them (sameBytesAs).
  static Text held(std::shared_ptr<const Held> held, const Text& from);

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
    // A file that holds these bytes' lines, whatever their line ends: file(), or the
    // file that these bytes are a pane's copy of. Empty when there is none.
    virtual std::string fileOfLines() const { return file(); }
    // Whether the bytes end with `suffix`; none when that takes reading them all.
    virtual std::optional<bool> endsWith(std::string_view /*suffix*/) const { return std::nullopt; }
    // Bytes made as they are written may go into a file of their own once, to be read
    // from there afterwards. takeWayOut() takes that way for them: false when they have
    // a way already or are no such bytes. After it, land() makes them into `out`, the
    // new file, which holds them from then on at `path` (empty: a file that cannot be
    // read back), and throws what the making threw.
    virtual bool takeWayOut() const { return false; }
    virtual void land(ByteSink& out, const std::string& /*path*/) const { writeTo(out); }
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

  explicit operator bool() const { return made_ || making_ || held_ || streamed_; }
  // The bytes are there: looking at them does not wait.
  bool made() const {
    return made_ || held_ || streamed_ || !making_ || making_->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // The bytes, once made, for as long as the text lives; rethrows the failure that
  // stopped the making.
  std::string_view view() const;
  // The bytes as a string. A text held outside the heap is read into memory for it,
  // once: where a view does, view() costs nothing.
  const std::string& operator*() const;
  // The view's members: size(), data(), empty() and the like.
  struct Arrow {
    std::string_view bytes;
    const std::string_view* operator->() const { return &bytes; }
  };
  Arrow operator->() const { return {view()}; }
  // The same text, not just the same bytes.
  bool sameAs(const Text& other) const {
    return made_ == other.made_ && making_ == other.making_ && held_ == other.held_ && streamed_ == other.streamed_;
  }
  // The same text, or one of the two held as a copy of the other (see held()): the same
  // bytes, told without looking at them.
  bool sameBytesAs(const Text& other) const;

  // Held outside the heap: the bytes looked at so far may leave memory, to be read back
  // when looked at again. Does nothing for a text in memory.
  void mayLeaveMemory() const;
  bool kept() const { return resolved().held_ != nullptr; }

 private:
  struct HeldBytes;
  struct Streamed;
  // The made text this one waits for, once it is made; else this one.
  const Text& resolved() const;
  std::shared_ptr<const std::string> made_;
  std::shared_ptr<const std::shared_future<Text>> making_;
  std::shared_ptr<const HeldBytes> held_;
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
