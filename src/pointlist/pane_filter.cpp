#include "pointlist/pane_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pointlist/scan.h"

namespace koordel {

namespace {

// Length of the valid UTF-8 sequence at `s[i]`, or 0.
std::size_t utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

// True when `tail`, cut short by the end of a chunk, could still begin a valid sequence:
// it is completed with the lowest continuation bytes that its lead byte allows.
bool utf8MayContinue(std::string_view tail) {
  const auto lead = static_cast<unsigned char>(tail[0]);
  const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (need <= tail.size()) return false;
  std::string filled(tail);
  for (std::size_t k = tail.size(); k < need; ++k) {
    if (k == 1 && lead == 0xE0) filled += '\xA0';
    else if (k == 1 && lead == 0xF0) filled += '\x90';
    else filled += '\x80';
  }
  return utf8SequenceAt(filled, 0) == need;
}

}  // namespace

void PaneFilter::feed(std::string_view chunk, std::string& out) {
  std::string joined;
  if (!held_.empty()) {
    joined = held_ + std::string(chunk);
    held_.clear();
    chunk = joined;
  }
  out.reserve(out.size() + chunk.size() + chunk.size() / 32);
  std::size_t i = 0;
  while (i < chunk.size()) {
    const char c = chunk[i];
    if (c == '\r') {
      if (i + 1 == chunk.size()) break;  // an LF may follow in the next chunk
      out += "\r\n";
      i += chunk[i + 1] == '\n' ? 2u : 1u;
    } else if (c == '\n') {
      out += "\r\n";
      ++i;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      // Plain ASCII runs, CR LF included, go in one piece. CR is the highest byte that
      // can end one, so the scan stops only at it and at the bytes below it.
      std::size_t j = i + 1;
      for (;;) {
        j = static_cast<std::size_t>(detail::findBelow(chunk.data() + j, chunk.data() + chunk.size(), '\r' + 1) -
                                     chunk.data());
        if (j == chunk.size() || chunk[j] == '\n') break;
        if (chunk[j] == '\r') {
          // CR LF stays as it is, so text that has it already passes in one piece.
          if (j + 1 < chunk.size() && chunk[j + 1] == '\n') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Bytes of 128 and more were passed over; the run ends at the first of them.
      j = static_cast<std::size_t>(std::find_if(chunk.begin() + static_cast<std::ptrdiff_t>(i), chunk.begin() + static_cast<std::ptrdiff_t>(j),
                                                [](char b) { return static_cast<unsigned char>(b) >= 0x80; }) - chunk.begin());
      out.append(chunk.substr(i, j - i));
      i = j;
    } else if (const std::size_t n = utf8SequenceAt(chunk, i)) {
      out.append(chunk.substr(i, n));
      i += n;
    } else if (chunk.size() - i < 4 && utf8MayContinue(chunk.substr(i))) {
      break;  // a sequence cut by the end of the chunk
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  held_.assign(chunk.substr(i));
}

void PaneFilter::finish(std::string& out) {
  // Held back are a lone CR or the start of a sequence that never ended.
  const std::string rest = std::move(held_);
  held_.clear();
  for (std::size_t i = 0; i < rest.size();) {
    if (rest[i] == '\r') {
      out += "\r\n";
      ++i;
    } else if (const std::size_t n = utf8SequenceAt(rest, i)) {
      out.append(rest.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
}

bool isPaneText(std::string_view bytes) {
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p != end) {
    // Line ends are the only bytes below 14 that a pane changes.
    const char* const control = detail::findBelow(p, end, 14);
    std::uint64_t high = 0;
    for (; control - p >= 8; p += 8) {
      std::uint64_t x;
      std::memcpy(&x, p, 8);
      high |= x;
    }
    for (; p != control; ++p) high |= static_cast<unsigned char>(*p);
    if (high & kHighs) return false;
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
