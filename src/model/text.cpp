#include "model/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace koordel::model {

// The bytes of a text kept in a file, mapped privately; the string that operator*
// makes of them once asked.
struct Text::Kept {
  Kept(const char* data, std::size_t size, std::weak_ptr<const std::string> from)
      : data(data), size(size), from(std::move(from)) {}
  ~Kept() {
#ifndef _WIN32
    ::munmap(const_cast<char*>(data), size);
#endif
  }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

  const char* data;
  std::size_t size;
  // The bytes in memory that were kept here; told apart from any made later, even at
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

Text Text::later(std::function<Text()> make) {
  Text t;
  std::shared_future<Text> making;
  try {
    making = std::async(std::launch::async, make).share();
  } catch (const std::system_error&) {
    // No thread to be had: the text is made where it is first looked at.
    making = std::async(std::launch::deferred, std::move(make)).share();
  }
  t.making_ = std::make_shared<std::shared_future<Text>>(std::move(making));
  return t;
}

std::string_view Text::view() const {
  if (made_) return *made_;
  if (kept_) return {kept_->data, kept_->size};
  if (streamed_) return streamed_->whole();
  if (making_) return making_->get().view();
  return {};
}

const std::string& Text::operator*() const {
  if (made_) return *made_;
  if (kept_) {
    std::call_once(kept_->read, [this] {
      kept_->inMemory.assign(kept_->data, kept_->size);
      mayLeaveMemory();  // held once, in memory, not twice
    });
    return kept_->inMemory;
  }
  if (streamed_) return streamed_->whole();
  if (making_) return *making_->get();
  static const std::string none;
  return none;
}

Text Text::keptIn(const std::string& path) const {
  return keptIn(path, [] { return true; });
}

Text Text::keptIn(const std::string& path, const std::function<bool()>& wanted) const {
#ifdef _WIN32
  (void)path;
  (void)wanted;
  return *this;
#else
  const std::string_view bytes = view();
  if (bytes.empty() || kept()) return *this;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return *this;
  // The name goes at once: the open descriptor, then the mapping, keep the file.
  ::unlink(path.c_str());
  // Written a few megabytes at a time, so that a text given up meanwhile stops it soon.
  constexpr std::size_t kChunk = std::size_t{4} << 20;
  std::size_t at = 0;
  while (at < bytes.size() && wanted()) {
    const ssize_t put = ::write(fd, bytes.data() + at, std::min(kChunk, bytes.size() - at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    at += static_cast<std::size_t>(put);
  }
  void* mapped = MAP_FAILED;
  if (at == bytes.size()) mapped = ::mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return *this;
  Text t;
  t.kept_ = std::make_shared<const Kept>(static_cast<const char*>(mapped), bytes.size(), resolved().made_);
  return t;
#endif
}

Text Text::keptLater(Text text, std::string path) {
  std::promise<Text> kept;
  Text t;
  t.making_ = std::make_shared<std::shared_future<Text>>(kept.get_future().share());
  // Once no one holds the text any more, the file is left unwritten.
  std::weak_ptr<std::shared_future<Text>> wanted = t.making_;
  try {
    // Not a task of std::async: its future, once given up, would wait for the thread.
    std::thread([kept = std::move(kept), text, path = std::move(path), wanted = std::move(wanted)]() mutable {
      try {
        kept.set_value(text.keptIn(path, [&wanted] { return !wanted.expired(); }));
      } catch (...) {
        kept.set_value(text);  // no memory to keep it with: it stays in memory
      }
      text = Text();
    }).detach();
  } catch (const std::system_error&) {
    return text;  // no thread to be had: it stays in memory
  }
  return t;
}

const Text& Text::resolved() const {
  if (made_ || kept_ || streamed_ || !making_ || !made()) return *this;
  return making_->get().resolved();
}

bool Text::sameBytesAs(const Text& other) const {
  const Text& a = resolved();
  const Text& b = other.resolved();
  if (a.sameAs(b)) return true;
  // A text still in the making is not looked at.
  const auto keptFrom = [](const Text& kept, const Text& from) {
    return kept.kept_ && from.made_ && !kept.kept_->from.owner_before(from.made_) &&
           !from.made_.owner_before(kept.kept_->from);
  };
  return keptFrom(a, b) || keptFrom(b, a);
}

void Text::mayLeaveMemory() const {
#ifndef _WIN32
  // Pages of a private mapping that were only read: dropped, they are read back from
  // the file.
  const Text& t = resolved();
  if (t.kept_) ::madvise(const_cast<char*>(t.kept_->data), t.kept_->size, MADV_DONTNEED);
#endif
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
