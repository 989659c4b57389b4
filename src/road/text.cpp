/*
 * Lets a text be made on another thread while its bytes are asked for as if they were there.
 */
#include "road/text.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace koordel::road {

Text Text::later(std::function<Text()> make) {
  Text t;
  std::shared_future<Text> making;
  try {
    // Copied, not moved, so that the fallback below still has a `make` to run.
    making = std::async(std::launch::async, make).share();
  } catch (const std::system_error&) {
    // No thread to be had: the text is made where it is first looked at.
    making = std::async(std::launch::deferred, std::move(make)).share();
  }
  t.making_ = std::make_shared<std::shared_future<Text>>(std::move(making));
  return t;
}

const std::string& Text::operator*() const {
  if (made_) return *made_;
  // The result may itself be in the making, so this goes through operator* again until it reaches
  // bytes.
  if (making_) return *making_->get();
  static const std::string none;
  return none;
}

TextSource::TextSource(Text text, std::size_t begin, std::size_t end)
    : text_(std::move(text)), at_(std::min(begin, text_->size())), end_(std::min(end, text_->size())) {}

std::size_t TextSource::read(char* buf, std::size_t n) {
  // A begin past the end reads as an empty text.
  const std::size_t take = std::min(n, end_ > at_ ? end_ - at_ : 0);
  std::memcpy(buf, text_->data() + at_, take);
  at_ += take;
  return take;
}

}  // namespace koordel::road
