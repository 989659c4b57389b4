#include "formats/pane_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "formats/scan.h"

namespace koordel {

void PaneFilter::feed(std::string_view chunk, std::string& out) {
  std::string joined;
  if (held_) {
    joined = "\r";
    joined += chunk;
    held_ = false;
    chunk = joined;
  }
  out.reserve(out.size() + chunk.size() + chunk.size() / 32);
  std::size_t i = 0;
  while (i < chunk.size()) {
    // Runs without a line end go in one piece, and so does CR LF, which stays as it is.
    std::size_t j = i;
    for (;;) {
      j = static_cast<std::size_t>(detail::findBelow(chunk.data() + j, chunk.data() + chunk.size(), 14) - chunk.data());
      if (j == chunk.size() || chunk[j] == '\n' || chunk[j] == '\r') {
        if (j + 1 < chunk.size() && chunk[j] == '\r' && chunk[j + 1] == '\n') {
          j += 2;
          continue;
        }
        break;
      }
      ++j;
    }
    out.append(chunk.substr(i, j - i));
    i = j;
    if (i == chunk.size()) break;
    if (chunk[i] == '\r' && i + 1 == chunk.size()) {
      held_ = true;  // an LF may follow in the next chunk
      break;
    }
    // A lone LF or a lone CR.
    out += "\r\n";
    ++i;
  }
}

void PaneFilter::finish(std::string& out) {
  if (held_) out += "\r\n";
  held_ = false;
}

bool isPaneText(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p != end) {
    // Line ends are the only bytes below 14 that a pane changes.
    const char* const control = detail::findBelow(p, end, 14);
    if (control == end) return true;
    if (*control == '\n') return false;  // without its CR
    if (*control == '\r' && (control + 1 == end || control[1] != '\n')) return false;
    p = control + (*control == '\r' ? 2 : 1);
  }
  return true;
}

std::string throughPane(std::string_view bytes) {
  PaneFilter filter;
  std::string out;
  filter.feed(bytes, out);
  filter.finish(out);
  return out;
}

namespace {

class PaneSink : public ByteSink {
 public:
  explicit PaneSink(std::unique_ptr<ByteSink> next) : next_(std::move(next)) {}
  void write(const char* data, std::size_t n) override {
    buf_.clear();
    filter_.feed(std::string_view(data, n), buf_);
    if (!buf_.empty()) next_->write(buf_.data(), buf_.size());
  }
  void close() override {
    buf_.clear();
    filter_.finish(buf_);
    if (!buf_.empty()) next_->write(buf_.data(), buf_.size());
    next_->close();
  }

 private:
  std::unique_ptr<ByteSink> next_;
  PaneFilter filter_;
  std::string buf_;
};

}  // namespace

std::unique_ptr<ByteSink> throughPaneInto(std::unique_ptr<ByteSink> next) {
  return std::make_unique<PaneSink>(std::move(next));
}

}  // namespace koordel
