#include "ui/PaneLines.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

#include "ui/PaneBytes.h"

namespace koordel::ui {

namespace {

// Characters a line's bytes can show at most: in UTF-8 every byte but the continuation
// bytes of its sequences, in Windows-1251 every byte. Cheap, and exact for both.
qsizetype characterBound(std::string_view line, TextCoding coding) {
  if (coding == TextCoding::Windows1251) return static_cast<qsizetype>(line.size());
  qsizetype n = 0;
  for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

PaneLines::PaneLines() { reset(model::Text(std::string())); }

void PaneLines::reset(model::Text text) {
  text_ = std::move(text);
  map_.clear();
  edits_.clear();
  freeEdits_.clear();
  std::vector<std::int64_t>().swap(offsets_);
  coding_ = codingOf(text_.view());
  widest_ = 0;
  // The starts take the room this text needs and no more: large blocks go back to the
  // system as they are freed (see road/memory.h), so an empty text given while an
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

bool PaneLines::extend(const model::Text& text) {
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
  text_ = text;
  if (!wide_ && next.size() > std::numeric_limits<std::uint32_t>::max()) {
    starts64_.assign(starts32_.begin(), starts32_.end());
    starts32_ = {};
    wide_ = true;
  }
  indexFrom(from);
  measureFrom(lastLine);
  // The old last line was empty and is now the first new line: where it starts holds.
  if (static_cast<std::int64_t>(offsets_.size()) > lastLine + 1) offsets_.resize(static_cast<std::size_t>(lastLine + 1));
  text_.mayLeaveMemory();
  return true;
}

bool PaneLines::takeSame(const model::Text& text) {
  if (text.sameAs(text_)) return true;
  // A text still in the making is not waited for: the widget keeps what it has.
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
  const char* const begin = s.data();
  const char* const stop = begin + s.size();
  // Counted first, so that the starts take the room they need and no more: a
  // vector that grows by doubling could hold twice that at the peak.
  const std::size_t more = static_cast<std::size_t>(std::count(begin + at, stop, '\n'));
  if (wide_)
    starts64_.reserve(starts64_.size() + more);
  else
    starts32_.reserve(starts32_.size() + more);
  const char* p = begin + at;
  while (p < stop) {
    const auto* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p)));
    if (!nl) break;
    p = nl + 1;
    addStart(static_cast<std::uint64_t>(p - begin));
  }
}

void PaneLines::measureFrom(std::int64_t line) {
  const std::int64_t n = starts();
  for (std::int64_t i = line; i < n; ++i) {
    const std::string_view bytes = originalLine(i);
    // Most lines of a list are as long as the widest one so far: no need to look
    // into their bytes.
    if (static_cast<qsizetype>(bytes.size()) > widest_) widest_ = std::max(widest_, characterBound(bytes, coding_));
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
  return std::string_view(s).substr(begin, end - begin);
}

QString PaneLines::line(std::int64_t i) const {
  if (map_.empty()) return shownText(originalLine(i), coding_);
  const std::int64_t v = map_[static_cast<std::size_t>(i)];
  return v >= 0 ? shownText(originalLine(v), coding_) : edits_[static_cast<std::size_t>(-1 - v)].text;
}

std::int64_t PaneLines::origin(std::int64_t i) const {
  if (map_.empty()) return i;
  const std::int64_t v = map_[static_cast<std::size_t>(i)];
  return v >= 0 ? v : edits_[static_cast<std::size_t>(-1 - v)].from;
}

TextPos PaneLines::end() const {
  const std::int64_t last = count() - 1;
  return {last, line(last).size()};
}

TextPos PaneLines::clamp(TextPos p) const {
  if (p.line < 0) return {0, 0};
  if (p.line >= count()) return end();
  p.column = std::clamp<qsizetype>(p.column, 0, line(p.line).size());
  return p;
}

std::int64_t PaneLines::entryFor(const QString& text, std::int64_t from) {
  // A line typed back to what it was is the original line again, bytes and all.
  if (from >= 0 && text == shownText(originalLine(from), coding_)) return from;
  std::size_t k = edits_.size();
  if (!freeEdits_.empty()) {
    k = static_cast<std::size_t>(freeEdits_.back());
    freeEdits_.pop_back();
    edits_[k] = Edit{text, from};
  } else {
    edits_.push_back(Edit{text, from});
  }
  return -1 - static_cast<std::int64_t>(k);
}

void PaneLines::releaseEntry(std::int64_t entry) {
  if (entry >= 0) return;
  const auto k = static_cast<std::size_t>(-1 - entry);
  edits_[k].text = QString();
  freeEdits_.push_back(static_cast<std::int64_t>(k));
}

TextPos PaneLines::replace(TextPos from, TextPos to, const QString& text) {
  from = clamp(from);
  to = clamp(to);
  if (to < from) std::swap(from, to);
  if (map_.empty()) {
    map_.resize(static_cast<std::size_t>(starts()));
    std::iota(map_.begin(), map_.end(), std::int64_t{0});
  }
  const QString head = line(from.line).left(from.column);
  const QString tail = line(to.line).mid(to.column);
  const std::int64_t fromOrigin = origin(from.line);
  const std::int64_t toOrigin = origin(to.line);
  const QStringList pieces = text.split(QLatin1Char('\n'));

  const auto first = static_cast<std::size_t>(from.line);
  const auto old = static_cast<std::size_t>(to.line - from.line + 1);
  for (std::size_t i = first; i < first + old; ++i) releaseEntry(map_[i]);

  std::vector<std::int64_t> entries;
  entries.reserve(static_cast<std::size_t>(pieces.size()));
  const qsizetype last = pieces.size() - 1;
  for (qsizetype k = 0; k <= last; ++k) {
    QString t = pieces[k];
    if (k == 0) t.prepend(head);
    if (k == last) t.append(tail);
    // The first line keeps what stood before the change, the last what stood after
    // it; lines in between are new.
    const std::int64_t made = k == 0 ? fromOrigin : k == last ? toOrigin : -1;
    widest_ = std::max(widest_, t.size());
    entries.push_back(entryFor(t, made));
  }

  const std::size_t common = std::min(old, entries.size());
  std::copy_n(entries.begin(), common, map_.begin() + static_cast<std::ptrdiff_t>(first));
  const auto at = map_.begin() + static_cast<std::ptrdiff_t>(first + common);
  if (entries.size() > old)
    map_.insert(at, entries.begin() + static_cast<std::ptrdiff_t>(common), entries.end());
  else if (old > entries.size())
    map_.erase(at, at + static_cast<std::ptrdiff_t>(old - entries.size()));

  if (static_cast<std::int64_t>(offsets_.size()) > from.line + 1) offsets_.resize(first + 1);
  return {from.line + last, (last == 0 ? head.size() : 0) + pieces[last].size()};
}

QString PaneLines::text(TextPos from, TextPos to) const {
  from = clamp(from);
  to = clamp(to);
  if (to < from) std::swap(from, to);
  if (from.line == to.line) return line(from.line).mid(from.column, to.column - from.column);
  QString out = line(from.line).mid(from.column);
  for (std::int64_t i = from.line + 1; i < to.line; ++i) {
    out.append(QLatin1Char('\n'));
    out.append(line(i));
  }
  out.append(QLatin1Char('\n'));
  out.append(line(to.line).left(to.column));
  return out;
}

void PaneLines::appendEncoded(const Edit& e, std::string& out) const {
  if (coding_ == TextCoding::Windows1251 && appendWindows1251(e.text, out)) return;
  const QByteArray utf8 = e.text.toUtf8();
  out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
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
    qsizetype length = 0;
    if (!map_.empty() && map_[static_cast<std::size_t>(j)] < 0)
      length = edits_[static_cast<std::size_t>(-1 - map_[static_cast<std::size_t>(j)])].text.size();
    else
      length = shownLength(originalLine(map_.empty() ? j : map_[static_cast<std::size_t>(j)]), coding_);
    offsets_.push_back(offsets_.back() + length + 1);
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
  return clamp({i, static_cast<qsizetype>(offset - offsets_[static_cast<std::size_t>(i)])});
}

}  // namespace koordel::ui
