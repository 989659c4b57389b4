#pragma once
// A text that a pane holds or a file is filled from: shared, never changed once made, so
// a pane filled from a list and saved again passes the same bytes along. A text may
// still be in the making on another thread (the batch works ahead of the road); its
// bytes are waited for where they are looked at.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "pointlist/bytes.h"

namespace koordel::road {

class Text {
 public:
  Text() = default;  // no text at all
  explicit Text(std::string bytes) : made_(std::make_shared<const std::string>(std::move(bytes))) {}

  // The text that `make` gives, made on a thread of its own; a failure of `make` is met
  // where the bytes are looked at.
  static Text later(std::function<Text()> make);

  explicit operator bool() const { return made_ || making_; }
  // The bytes are there: looking at them does not wait.
  bool made() const { return made_ || !making_ || making_->wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
  // The bytes, once made; rethrows the failure that stopped the making.
  const std::string& operator*() const;
  const std::string* operator->() const { return &**this; }
  // The same text, not just the same bytes.
  bool sameAs(const Text& other) const { return made_ == other.made_ && making_ == other.making_; }

 private:
  std::shared_ptr<const std::string> made_;
  std::shared_ptr<std::shared_future<Text>> making_;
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

}  // namespace koordel::road
