#include "formats/ordering_notes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/scan.h"

namespace koordel {

static_assert(kNameField == sizeof(std::uint64_t), "a name field is kept as one 64-bit number");

namespace {

std::uint64_t keyOf(const char* field) {
  std::uint64_t key;
  std::memcpy(&key, field, sizeof key);
  return key;
}

// Odd, so that multiplying by it maps the 64-bit numbers one to one; its inverse takes a
// mix back to the field.
constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t inverseOf(std::uint64_t odd) {
  std::uint64_t x = odd;  // right in its lowest 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}
static_assert(kMix * inverseOf(kMix) == 1);

bool endsLine(char c) { return c == '\n' || c == '\r' || c == kCtrlZ; }

// The first line end (or Ctrl-Z) in [p, end), or `end`.
const char* nextLineEnd(const char* p, const char* end) {
  for (;; ++p) {
    p = detail::findBelow(p, end, kCtrlZ + 1);
    if (p == end || endsLine(*p)) return p;
  }
}

}  // namespace

void NameCuts::add(std::string_view field) {
  if (field.size() != kNameField) return;  // every ordered name field has just these bytes
  fields_.push_back(keyOf(field.data()));
}

void NameCuts::append(NameCuts&& later) {
  if (fields_.empty()) {
    fields_ = std::move(later.fields_);
    return;
  }
  fields_.insert(fields_.end(), later.fields_.begin(), later.fields_.end());
}

EqualNames::EqualNames(const NameCuts& cuts) {
  const std::vector<std::uint64_t>& keys = cuts.fields();
  // About one field for each value of the top bits of the mix, which are spread evenly:
  // the fields go into their places by those bits in two passes, not by a sort.
  unsigned bits = 1;
  while (bits < 32 && (std::size_t{1} << bits) < keys.size()) ++bits;
  topShift_ = 64 - bits;
  const std::size_t tops = std::size_t{1} << bits;
  const auto topOf = [this](std::uint64_t mixed) { return static_cast<std::size_t>(mixed >> topShift_); };
  // starts_[t + 1] counts the fields of top t first; summed up, starts_[t] is where they
  // begin.
  starts_.assign(tops + 1, 0);
  for (const std::uint64_t key : keys) ++starts_[topOf(key * kMix) + 1];
  for (std::size_t t = 1; t <= tops; ++t) starts_[t] += starts_[t - 1];
  mixed_.resize(keys.size());
  {
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (const std::uint64_t key : keys) mixed_[next[topOf(key * kMix)]++] = key * kMix;
  }
  // Then each field once, in place, with the number of cut names that have it.
  std::size_t kept = 0, from = 0;
  for (std::size_t t = 0; t < tops; ++t) {
    const std::size_t to = starts_[t + 1];
    starts_[t] = static_cast<std::uint32_t>(kept);
    std::sort(mixed_.begin() + static_cast<std::ptrdiff_t>(from), mixed_.begin() + static_cast<std::ptrdiff_t>(to));
    for (std::size_t i = from; i < to;) {
      std::size_t j = i;
      while (j < to && mixed_[j] == mixed_[i]) ++j;
      mixed_[kept++] = mixed_[i];
      cut_.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(j - i, UINT32_MAX)));
      i = j;
    }
    from = to;
  }
  starts_[tops] = static_cast<std::uint32_t>(kept);
  mixed_.resize(kept);
  mixed_.shrink_to_fit();
  cut_.shrink_to_fit();
  points_.assign(kept, 0);
  first_.assign(kept, 0);
}

void EqualNames::endField() {
  fieldDone_ = true;
  if (line_ == 0 || inField_ != kNameField) return;  // the count line, or a line too short
  waiting_[waitingNow_++] = {keyOf(field_) * kMix, line_, 0, 0};
  if (waitingNow_ == kWaiting) lookUp();
}

void EqualNames::lookUp() {
  const std::size_t n = waitingNow_;
  waitingNow_ = 0;
  // Three rounds over the waiting fields, each asking early for what the next one reads.
  for (std::size_t w = 0; w < n; ++w) __builtin_prefetch(&starts_[waiting_[w].mixed >> topShift_]);
  for (std::size_t w = 0; w < n; ++w) {
    const std::size_t top = static_cast<std::size_t>(waiting_[w].mixed >> topShift_);
    waiting_[w].from = starts_[top];
    waiting_[w].to = starts_[top + 1];
    if (waiting_[w].from < waiting_[w].to) __builtin_prefetch(&mixed_[waiting_[w].from]);
  }
  for (std::size_t w = 0; w < n; ++w) {
    for (std::size_t k = waiting_[w].from; k < waiting_[w].to; ++k) {
      if (mixed_[k] != waiting_[w].mixed) continue;
      // In the order of the lines, so the first seen is the first point.
      if (points_[k] == 0) first_[k] = waiting_[w].line;
      if (points_[k] < 2) ++points_[k];
      break;
    }
  }
}

void EqualNames::close() { lookUp(); }

void EqualNames::write(const char* data, std::size_t n) {
  // The name field is the first bytes of a line, taken by position up to a line end, as
  // the list reader takes it; LF, CR LF and a lone CR end a line.
  const char* p = data;
  const char* const end = data + n;
  while (p != end && !ended_) {
    if (afterCr_) {
      afterCr_ = false;
      if (*p == '\n') {
        ++p;
        continue;
      }
    }
    if (!fieldDone_) {
      while (p != end && inField_ < kNameField && !endsLine(*p)) field_[inField_++] = *p++;
      if (inField_ < kNameField && p == end) break;  // the rest of the field comes next
      endField();
      continue;
    }
    // The rest of the line goes unread.
    p = nextLineEnd(p, end);
    if (p == end) break;
    const char c = *p++;
    if (c == kCtrlZ) {
      ended_ = true;
      break;
    }
    if (line_ < UINT32_MAX) ++line_;
    inField_ = 0;
    fieldDone_ = false;
    afterCr_ = c == '\r';
  }
}

std::int64_t EqualNames::count() const {
  std::int64_t n = 0;
  for (std::size_t k = 0; k < mixed_.size(); ++k)
    if (points_[k] >= 2) n += cut_[k];
  return n;
}

std::vector<std::string> EqualNames::names(std::size_t few, bool& more) const {
  std::vector<std::size_t> equal;
  for (std::size_t k = 0; k < mixed_.size(); ++k)
    if (points_[k] >= 2) equal.push_back(k);
  std::sort(equal.begin(), equal.end(), [this](std::size_t a, std::size_t b) { return first_[a] < first_[b]; });
  more = equal.size() > few;
  if (more) equal.resize(few);
  std::vector<std::string> shown;
  for (const std::size_t k : equal) {
    const std::uint64_t key = mixed_[k] * inverseOf(kMix);
    char field[kNameField];
    std::memcpy(field, &key, sizeof field);
    shown.push_back(trimmedName(std::string_view(field, sizeof field)));
  }
  return shown;
}

OrderingReport reportOf(const OrderingNotes& notes, const std::function<void(ByteSink&)>& writeList) {
  OrderingReport report;
  report.coding = notes.utf8 ? TextCoding::Utf8 : TextCoding::Windows1251;
  report.firstLineIsPoint = notes.firstLineIsPoint;
  report.cut = notes.cuts.count();
  if (report.cut == 0) return report;
  EqualNames equal(notes.cuts);
  writeList(equal);
  equal.close();
  report.nowEqual = equal.count();
  report.equalNames = equal.names(kReportedNames, report.moreEqual);
  return report;
}

}  // namespace koordel
