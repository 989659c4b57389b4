#include "model/text.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace koordel::model {

// Bytes held outside the heap, and the string that operator* makes of them once asked.
struct Text::HeldBytes {
  HeldBytes(std::shared_ptr<const Held> held, std::weak_ptr<const std::string> from)
      : held(std::move(held)), from(std::move(from)) {}
  std::shared_ptr<const Held> held;
  // The bytes in memory that were copied there; told apart from any made later, even at
  // the same address.
  std::weak_ptr<const std::string> from;
  mutable std::once_flag read;
  mutable std::string inMemory;
};

// A stream, and the bytes it gave once they were looked at as a whole.
struct Text::Streamed {
  explicit Streamed(std::shared_ptr<const Stream> stream) : stream(std::move(stream)) {}
  const std::string& whole() const {
    // Not std::call_once: a stream that fails (a file changed meanwhile, a read error)
    // throws through it, which hangs the Windows build's call_once for good.
    const std::lock_guard<std::mutex> hold(reading);
    if (!read) {
      CollectingSink sink([this](std::string bytes) { inMemory = std::move(bytes); });
      stream->writeTo(sink);
      sink.close();
      read = true;
    }
    return inMemory;
  }
  std::shared_ptr<const Stream> stream;
  mutable std::mutex reading;
  mutable bool read = false;
  mutable std::string inMemory;
};

namespace {

// A text and a few more bytes after it.
class Followed : public Text::Stream {
 public:
  Followed(Text head, std::string tail) : head_(std::move(head)), tail_(std::move(tail)) {}
  void writeTo(ByteSink& out) const override {
    head_.writeTo(out);
    out.write(tail_.data(), tail_.size());
  }
  std::optional<bool> endsWith(std::string_view suffix) const override {
    if (suffix.size() > tail_.size()) return std::nullopt;
    return std::string_view(tail_).ends_with(suffix);
  }

 private:
  Text head_;
  std::string tail_;
};

}  // namespace

Text Text::streamed(std::shared_ptr<const Stream> stream) {
  Text t;
  t.streamed_ = std::make_shared<const Streamed>(std::move(stream));
  return t;
}

Text Text::followedBy(std::string tail) const {
  if (!resolved().streamed_) {
    std::string bytes;
    bytes.reserve(view().size() + tail.size());
    bytes.append(view()).append(tail);
    return Text(std::move(bytes));
  }
  return streamed(std::make_shared<const Followed>(*this, std::move(tail)));
}

void Text::writeTo(ByteSink& out) const {
  const Text& t = resolved();
  if (t.streamed_) return t.streamed_->stream->writeTo(out);
  const std::string_view bytes = view();
  out.write(bytes.data(), bytes.size());
}

const Text::Stream* Text::stream() const {
  const Text& t = resolved();
  return t.streamed_ ? t.streamed_->stream.get() : nullptr;
}

bool Text::endsWith(std::string_view suffix) const {
  if (const Stream* s = stream())
    if (const std::optional<bool> ends = s->endsWith(suffix)) return *ends;
  return view().ends_with(suffix);
}

Text Text::pending(std::shared_ptr<const std::shared_future<Text>> making) {
  Text t;
  t.making_ = std::move(making);
  return t;
}

Text Text::held(std::shared_ptr<const Held> held, const Text& from) {
  Text t;
  t.held_ = std::make_shared<const HeldBytes>(std::move(held), from.resolved().made_);
  return t;
}

std::string_view Text::view() const {
  if (made_) return *made_;
  if (held_) return held_->held->bytes();
  if (streamed_) return streamed_->whole();
  if (making_) return making_->get().view();
  return {};
}

const std::string& Text::operator*() const {
  if (made_) return *made_;
  if (held_) {
    std::call_once(held_->read, [this] {
      held_->inMemory.assign(held_->held->bytes());
      mayLeaveMemory();  // held once, in memory, not twice
    });
    return held_->inMemory;
  }
  if (streamed_) return streamed_->whole();
  if (making_) return *making_->get();
  static const std::string none;
  return none;
}

const Text& Text::resolved() const {
  if (made_ || held_ || streamed_ || !making_ || !made()) return *this;
  return making_->get().resolved();
}

bool Text::sameBytesAs(const Text& other) const {
  const Text& a = resolved();
  const Text& b = other.resolved();
  if (a.sameAs(b)) return true;
  // A text still in the making is not looked at.
  const auto copyOf = [](const Text& held, const Text& from) {
    return held.held_ && from.made_ && !held.held_->from.owner_before(from.made_) &&
           !from.made_.owner_before(held.held_->from);
  };
  return copyOf(a, b) || copyOf(b, a);
}

void Text::mayLeaveMemory() const {
  const Text& t = resolved();
  if (t.held_) t.held_->held->mayLeaveMemory();
}

TextSource::TextSource(Text text, std::size_t begin, std::size_t end)
    : text_(std::move(text)), at_(std::min(begin, text_->size())), end_(std::min(end, text_->size())) {}

std::size_t TextSource::read(char* buf, std::size_t n) {
  const std::size_t take = std::min(n, end_ > at_ ? end_ - at_ : 0);
  std::memcpy(buf, text_.view().data() + at_, take);
  at_ += take;
  return take;
}

}  // namespace koordel::model
