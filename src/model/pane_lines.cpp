#include "model/pane_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>

namespace koordel::model {

namespace {

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

void appendCodePoint(char32_t cp, std::u16string& out) {
  if (cp > 0xFFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Decodes `bytes` sequence by sequence into `out` until it holds `most` characters;
// returns the bytes taken.
std::size_t appendSequences(std::string_view bytes, std::u16string& out, std::size_t most) {
  std::size_t i = 0;
  while (i < bytes.size() && out.size() < most) {
    const unsigned char b = byteAt(bytes, i);
    if (b < 0x80) {
      // Runs of ASCII, the bulk of any catalogue, go in at once.
      std::size_t j = i + 1;
      const std::size_t stop = std::min(bytes.size(), i + (most - out.size()));
      while (j < stop && byteAt(bytes, j) < 0x80) ++j;
      out.append(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
      continue;
    }
    char32_t cp = 0;
    if (const std::size_t n = utf8SequenceAt(bytes, i, cp)) {
      if (cp > 0xFFFF && out.size() + 2 > most) break;
      appendCodePoint(cp, out);
      i += n;
    } else {
      out.push_back(windows1251(b));
      ++i;
    }
  }
  return i;
}

// Characters a line's bytes can show at most: in UTF-8 every byte but the continuation
// bytes of its sequences, in Windows-1251 every byte. Cheap, and exact for both.
std::int64_t characterBound(std::string_view line, TextCoding coding) {
  if (coding == TextCoding::Windows1251) return static_cast<std::int64_t>(line.size());
  std::int64_t n = 0;
  for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// The line feeds of `s` from `at` on, eight bytes at a time: `found` gets a mask with
// the top bit of every byte that is one set, and the offset of the eight bytes. A list
// of a million lines is looked through in a few milliseconds, where a call of memchr
// per line takes several times that on some C libraries.
template <typename F>
void eachLineFeedWord(std::string_view s, std::size_t at, F found) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kFeeds = 0x0A0A0A0A0A0A0A0AULL;
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = at;
  // The bytes of a word are read in the order of memory on a little-endian machine only.
  for (; std::endian::native == std::endian::little && i + 8 <= s.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, 8);
    const std::uint64_t x = word ^ kFeeds;  // a line feed is a zero byte now
    // Exact for every byte, no carry between them: the top bit stays clear only for a
    // byte that is zero.
    const std::uint64_t feeds = ~(((x & kLow7) + kLow7) | x) & ~kLow7;
    if (feeds) found(feeds, i);
  }
  for (; i < s.size(); i += 8) {
    std::uint64_t feeds = 0;
    for (std::size_t k = 0; k < 8 && i + k < s.size(); ++k)
      if (bytes[i + k] == '\n') feeds |= std::uint64_t{0x80} << (8 * k);
    if (feeds) found(feeds, i);
  }
}

}  // namespace

// ---- Characters

void appendShown(std::string_view bytes, std::u16string& out) {
  out.reserve(out.size() + bytes.size());
  appendSequences(bytes, out, kAll);
}

std::u16string shownText(std::string_view bytes) {
  std::u16string s;
  appendShown(bytes, s);
  return s;
}

std::size_t shownLength(std::string_view bytes) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp = 0;
    if (byteAt(bytes, i) < 0x80) {
      ++i;
      ++n;
    } else if (const std::size_t len = utf8SequenceAt(bytes, i, cp)) {
      i += len;
      n += cp > 0xFFFF ? 2 : 1;
    } else {
      ++i;
      ++n;
    }
  }
  return n;
}

void appendShown(std::string_view bytes, TextCoding coding, std::u16string& out) {
  if (coding == TextCoding::Utf8) return appendShown(bytes, out);
  out.reserve(out.size() + bytes.size());
  for (const char c : bytes) out.push_back(windows1251(static_cast<unsigned char>(c)));
}

std::u16string shownText(std::string_view bytes, TextCoding coding) {
  std::u16string s;
  appendShown(bytes, coding, s);
  return s;
}

std::size_t shownLength(std::string_view bytes, TextCoding coding) {
  return coding == TextCoding::Utf8 ? shownLength(bytes) : bytes.size();
}

bool encodeWindows1251(std::u16string_view text, std::string& out) {
  const std::size_t start = out.size();
  for (const char16_t c : text) {
    unsigned char byte = 0;
    if (c < 0x80) {
      byte = static_cast<unsigned char>(c);
    } else if (c >= u'\u0410' && c <= u'\u044F') {
      byte = static_cast<unsigned char>(0xC0 + (c - u'\u0410'));
    } else {
      unsigned k = 0x80;
      while (k < 0xC0 && windows1251(static_cast<unsigned char>(k)) != c) ++k;
      if (k == 0xC0) {
        out.resize(start);
        return false;
      }
      byte = static_cast<unsigned char>(k);
    }
    out.push_back(static_cast<char>(byte));
  }
  return true;
}

void encodeUtf8(std::u16string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
}

// ---- Lines

PaneLines::PaneLines() { reset(Text(std::string())); }

void PaneLines::reset(Text text) {
  held_.reset();
  text_ = std::move(text);
  map_.clear();
  edits_.clear();
  freeEdits_.clear();
  std::vector<std::int64_t>().swap(offsets_);
  coding_ = codingOf(text_.view());
  widest_ = 0;
  // The starts take the room this text needs and no more: large blocks go back to the
  // system as they are freed (see engine/memory.h), so an empty text given while an
  // action runs leaves no megabytes of an earlier list held.
  std::vector<std::uint32_t>().swap(starts32_);
  std::vector<std::uint64_t>().swap(starts64_);
  wide_ = text_->size() > std::numeric_limits<std::uint32_t>::max();
  addStart(0);
  indexFrom(0);
  measureFrom(0);
  // Only the lines in view are looked at again.
  text_.mayLeaveMemory();
}

void PaneLines::letGo() {
  if (edited()) return;  // the edits are the user's: they stay, and the text with them
  auto held = std::make_unique<Held>();
  held->starts32.swap(starts32_);
  held->starts64.swap(starts64_);
  held->wide = wide_;
  held->widest = widest_;
  held->coding = coding_;
  held->offsets.swap(offsets_);
  held->size = text_->size();
  reset(Text(std::string()));
  held_ = std::move(held);
}

bool PaneLines::giveBack(const Text& text) {
  if (!held_ || held_->size != text->size()) {
    reset(text);
    return false;
  }
  const std::unique_ptr<Held> held = std::move(held_);
  text_ = text;
  starts32_.swap(held->starts32);
  starts64_.swap(held->starts64);
  wide_ = held->wide;
  widest_ = held->widest;
  coding_ = held->coding;
  offsets_.swap(held->offsets);
  text_.mayLeaveMemory();
  return true;
}

bool PaneLines::extend(const Text& text) {
  if (edited()) return false;
  if (text.sameAs(text_)) return true;
  const std::string_view shown = text_.view();
  const std::string_view next = text.view();
  // The lines added must stand alone: a last line without its line end would change.
  if (next.size() < shown.size() || (!shown.empty() && shown.back() != '\n')) return false;
  if (std::memcmp(next.data(), shown.data(), shown.size()) != 0) return false;
  // Lines that are not UTF-8 after a text that is make all of it read otherwise: it is
  // laid out anew. The old text ends with a line end, never inside a sequence.
  if (coding_ == TextCoding::Utf8 && !isUtf8(next.substr(shown.size()))) return false;
  const std::int64_t lastLine = starts() - 1;
  const std::size_t from = shown.size();
  held_.reset();
  text_ = text;
  if (!wide_ && next.size() > std::numeric_limits<std::uint32_t>::max()) {
    starts64_.assign(starts32_.begin(), starts32_.end());
    starts32_ = {};
    wide_ = true;
  }
  indexFrom(from);
  measureFrom(lastLine);
  // The old last line was empty and is now the first new line: where it starts holds.
  if (static_cast<std::int64_t>(offsets_.size()) > lastLine + 1)
    offsets_.resize(static_cast<std::size_t>(lastLine + 1));
  text_.mayLeaveMemory();
  return true;
}

bool PaneLines::takeSame(const Text& text) {
  if (text.sameAs(text_)) return true;
  // A text still in the making is not waited for: the pane keeps what it has.
  if (!text.made() || (!text.sameBytesAs(text_) && text.view() != text_.view())) return false;
  text_ = text;
  text_.mayLeaveMemory();
  return true;
}

std::int64_t PaneLines::starts() const {
  return static_cast<std::int64_t>(wide_ ? starts64_.size() : starts32_.size());
}

std::uint64_t PaneLines::start(std::int64_t i) const {
  const auto k = static_cast<std::size_t>(i);
  return wide_ ? starts64_[k] : starts32_[k];
}

void PaneLines::addStart(std::uint64_t at) {
  if (wide_)
    starts64_.push_back(at);
  else
    starts32_.push_back(static_cast<std::uint32_t>(at));
}

void PaneLines::indexFrom(std::uint64_t at) {
  const std::string_view s = text_.view();
  // Counted first, so that the starts take the room they need and no more: a
  // vector that grows by doubling could hold twice that at the peak.
  std::size_t more = 0;
  eachLineFeedWord(
      s, at, [&more](std::uint64_t feeds, std::size_t) { more += static_cast<std::size_t>(std::popcount(feeds)); });
  if (wide_)
    starts64_.reserve(starts64_.size() + more);
  else
    starts32_.reserve(starts32_.size() + more);
  eachLineFeedWord(s, at, [this](std::uint64_t feeds, std::size_t word) {
    for (; feeds; feeds &= feeds - 1)
      addStart(static_cast<std::uint64_t>(word + static_cast<std::size_t>(std::countr_zero(feeds) / 8) + 1));
  });
}

void PaneLines::measureFrom(std::int64_t line) {
  const std::int64_t n = starts();
  for (std::int64_t i = line; i < n; ++i) {
    const std::string_view bytes = originalLine(i);
    // Most lines of a list are as long as the widest one so far: no need to look
    // into their bytes.
    if (static_cast<std::int64_t>(bytes.size()) > widest_) widest_ = std::max(widest_, characterBound(bytes, coding_));
  }
}

std::string_view PaneLines::originalLine(std::int64_t i) const {
  const std::string_view s = text_.view();
  const std::uint64_t begin = start(i);
  std::uint64_t end = s.size();
  if (i + 1 < starts()) {
    end = start(i + 1) - 1;
    if (end > begin && s[end - 1] == '\r') --end;
  }
  return s.substr(begin, end - begin);
}

const PaneLines::Edit* PaneLines::editAt(std::int64_t i, std::int64_t& original) const {
  original = i;
  if (map_.empty()) return nullptr;
  const std::int64_t v = map_[static_cast<std::size_t>(i)];
  if (v >= 0) {
    original = v;
    return nullptr;
  }
  original = -1;
  return &edits_[static_cast<std::size_t>(-1 - v)];
}

std::u16string PaneLines::line(std::int64_t i) const {
  std::int64_t original = 0;
  if (const Edit* e = editAt(i, original)) return e->text;
  return shownText(originalLine(original), coding_);
}

std::int64_t PaneLines::lineLength(std::int64_t i) const {
  std::int64_t original = 0;
  if (const Edit* e = editAt(i, original)) return static_cast<std::int64_t>(e->text.size());
  return static_cast<std::int64_t>(shownLength(originalLine(original), coding_));
}

std::u16string PaneLines::lineStart(std::int64_t i, std::size_t most, bool* whole) const {
  std::int64_t original = 0;
  std::u16string out;
  if (const Edit* e = editAt(i, original)) {
    std::size_t n = std::min(most, e->text.size());
    if (n < e->text.size() && n > 0 && isHighSurrogate(e->text[n - 1])) --n;
    out.assign(e->text, 0, n);
    if (whole) *whole = n == e->text.size();
    return out;
  }
  const std::string_view bytes = originalLine(original);
  std::size_t taken = 0;
  if (coding_ == TextCoding::Windows1251) {
    taken = std::min(most, bytes.size());
    appendShown(bytes.substr(0, taken), coding_, out);
  } else {
    out.reserve(std::min(most, bytes.size()));
    taken = appendSequences(bytes, out, most);
  }
  if (whole) *whole = taken == bytes.size();
  return out;
}

std::int64_t PaneLines::origin(std::int64_t i) const {
  if (map_.empty()) return i;
  const std::int64_t v = map_[static_cast<std::size_t>(i)];
  return v >= 0 ? v : edits_[static_cast<std::size_t>(-1 - v)].from;
}

TextPos PaneLines::end() const {
  const std::int64_t last = count() - 1;
  return {last, lineLength(last)};
}

TextPos PaneLines::clamp(TextPos p) const {
  if (p.line < 0) return {0, 0};
  if (p.line >= count()) return end();
  p.column = std::clamp<std::int64_t>(p.column, 0, lineLength(p.line));
  return p;
}

std::int64_t PaneLines::entryFor(std::u16string text, std::int64_t from) {
  // A line typed back to what it was is the original line again, bytes and all.
  if (from >= 0 && text == shownText(originalLine(from), coding_)) return from;
  std::size_t k = edits_.size();
  if (!freeEdits_.empty()) {
    k = static_cast<std::size_t>(freeEdits_.back());
    freeEdits_.pop_back();
    edits_[k] = Edit{std::move(text), from};
  } else {
    edits_.push_back(Edit{std::move(text), from});
  }
  return -1 - static_cast<std::int64_t>(k);
}

void PaneLines::releaseEntry(std::int64_t entry) {
  if (entry >= 0) return;
  const auto k = static_cast<std::size_t>(-1 - entry);
  edits_[k].text = std::u16string();
  freeEdits_.push_back(static_cast<std::int64_t>(k));
}

TextPos PaneLines::replace(TextPos from, TextPos to, std::u16string_view text) {
  from = clamp(from);
  to = clamp(to);
  if (to < from) std::swap(from, to);
  held_.reset();  // the text is no longer the one let go
  if (map_.empty()) {
    map_.resize(static_cast<std::size_t>(starts()));
    std::iota(map_.begin(), map_.end(), std::int64_t{0});
  }
  const std::u16string head = line(from.line).substr(0, static_cast<std::size_t>(from.column));
  const std::u16string tail = line(to.line).substr(static_cast<std::size_t>(to.column));
  const std::int64_t fromOrigin = origin(from.line);
  const std::int64_t toOrigin = origin(to.line);
  std::vector<std::u16string_view> pieces;
  for (std::size_t at = 0;;) {
    const std::size_t nl = text.find(u'\n', at);
    pieces.push_back(text.substr(at, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - at));
    if (nl == std::u16string_view::npos) break;
    at = nl + 1;
  }

  const auto first = static_cast<std::size_t>(from.line);
  const auto old = static_cast<std::size_t>(to.line - from.line + 1);
  for (std::size_t i = first; i < first + old; ++i) releaseEntry(map_[i]);

  std::vector<std::int64_t> entries;
  entries.reserve(pieces.size());
  const std::size_t last = pieces.size() - 1;
  for (std::size_t k = 0; k <= last; ++k) {
    std::u16string t;
    if (k == 0) t = head;
    t.append(pieces[k]);
    if (k == last) t.append(tail);
    // The first line keeps what stood before the change, the last what stood after
    // it; lines in between are new.
    const std::int64_t made = k == 0 ? fromOrigin : k == last ? toOrigin : -1;
    widest_ = std::max(widest_, static_cast<std::int64_t>(t.size()));
    entries.push_back(entryFor(std::move(t), made));
  }

  const std::size_t common = std::min(old, entries.size());
  std::copy_n(entries.begin(), common, map_.begin() + static_cast<std::ptrdiff_t>(first));
  const auto at = map_.begin() + static_cast<std::ptrdiff_t>(first + common);
  if (entries.size() > old)
    map_.insert(at, entries.begin() + static_cast<std::ptrdiff_t>(common), entries.end());
  else if (old > entries.size())
    map_.erase(at, at + static_cast<std::ptrdiff_t>(old - entries.size()));

  if (static_cast<std::int64_t>(offsets_.size()) > from.line + 1) offsets_.resize(first + 1);
  const auto lastLength = static_cast<std::int64_t>(pieces[last].size());
  return {from.line + static_cast<std::int64_t>(last),
          (last == 0 ? static_cast<std::int64_t>(head.size()) : 0) + lastLength};
}

void PaneLines::text(TextPos from, TextPos to, const std::function<void(std::u16string_view)>& piece) const {
  from = clamp(from);
  to = clamp(to);
  if (to < from) std::swap(from, to);
  const auto column = [](std::int64_t c) { return static_cast<std::size_t>(c); };
  if (from.line == to.line) {
    const std::u16string l = line(from.line);
    piece(std::u16string_view(l).substr(column(from.column), column(to.column - from.column)));
    return;
  }
  piece(std::u16string_view(line(from.line)).substr(column(from.column)));
  for (std::int64_t i = from.line + 1; i < to.line; ++i) {
    piece(u"\n");
    piece(line(i));
  }
  piece(u"\n");
  piece(std::u16string_view(line(to.line)).substr(0, column(to.column)));
}

std::u16string PaneLines::text(TextPos from, TextPos to) const {
  std::u16string out;
  text(from, to, [&out](std::u16string_view p) { out.append(p); });
  return out;
}

void PaneLines::appendEncoded(const Edit& e, std::string& out) const {
  if (coding_ == TextCoding::Windows1251 && encodeWindows1251(e.text, out)) return;
  encodeUtf8(e.text, out);
}

std::string PaneLines::bytes() const {
  if (map_.empty()) return std::string(text_.view());
  std::string out;
  out.reserve(text_->size() + text_->size() / 16 + 64);
  for (std::size_t i = 0; i < map_.size(); ++i) {
    if (i > 0) out.append("\r\n");
    const std::int64_t v = map_[i];
    if (v >= 0)
      out.append(originalLine(v));
    else
      appendEncoded(edits_[static_cast<std::size_t>(-1 - v)], out);
  }
  return out;
}

std::int64_t PaneLines::offsetOf(TextPos p) const {
  p = clamp(p);
  if (offsets_.empty()) offsets_.push_back(0);
  while (static_cast<std::int64_t>(offsets_.size()) <= p.line) {
    const auto j = static_cast<std::int64_t>(offsets_.size()) - 1;
    offsets_.push_back(offsets_.back() + lineLength(j) + 1);
  }
  return offsets_[static_cast<std::size_t>(p.line)] + p.column;
}

TextPos PaneLines::posAt(std::int64_t offset) const {
  if (offset <= 0) return {0, 0};
  // Work the line starts out only as far as the offset asked for.
  const std::int64_t n = count();
  while (static_cast<std::int64_t>(offsets_.size()) < n && (offsets_.empty() || offsets_.back() <= offset))
    offsetOf({static_cast<std::int64_t>(offsets_.size()), 0});
  const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), offset);
  const auto i = static_cast<std::int64_t>(it - offsets_.begin()) - 1;
  return clamp({i, offset - offsets_[static_cast<std::size_t>(i)]});
}

}  // namespace koordel::model
