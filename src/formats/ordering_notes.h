#pragma once
// What ordering does to a catalogue that its user may not see coming, though the rules
// allow it: the first line goes as the count line even where it reads as a point, and a
// name longer than the name field is cut, so that two points may end up with one name.
// Ordering notes both on its way. Which of the cut names now equal another point's name
// is found by one more look at the ordered list, and only where a name was cut at all:
// the cut names are kept (8 bytes each), the other names only looked at, so a list of
// millions of points is never held.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/bytes.h"
#include "formats/code_page.h"

namespace koordel {

// The name fields of the names that ordering cut.
class NameCuts {
 public:
  // `field` is an ordered list's name field, kNameField bytes.
  void add(std::string_view field);
  // The cuts of a later part of the same list.
  void append(NameCuts&& later);
  std::int64_t count() const { return static_cast<std::int64_t>(fields_.size()); }
  const std::vector<std::uint64_t>& fields() const { return fields_; }

 private:
  std::vector<std::uint64_t> fields_;  // the field's bytes as one number, the fastest key
};

struct OrderingNotes {
  // The raw list, up to its end or a Ctrl-Z, is valid UTF-8 (plain ASCII is): its
  // names are then cut between letters, never inside one.
  bool utf8 = true;
  // The first line, taken as the count line, reads as a point line: that point is lost.
  bool firstLineIsPoint = false;
  NameCuts cuts;
};

// The cut names that now equal another point's name, by one reading of an ordered or a
// converted list (the count line first, then point lines, their name fields in the first
// kNameField bytes), written to this sink in pieces of any size.
class EqualNames : public ByteSink {
 public:
  explicit EqualNames(const NameCuts& cuts);
  void write(const char* data, std::size_t n) override;
  // After the last write, before the answers below.
  void close() override;

  // Cut names whose field some other point of the list has too.
  std::int64_t count() const;
  // Those fields without their blanks, each once, in the order of their first point;
  // at most `few`, `more` telling whether there are others.
  std::vector<std::string> names(std::size_t few, bool& more) const;

 private:
  void endField();
  // Looks the waiting fields up.
  void lookUp();

  // The cut fields, each once, sorted by a mixing of their bytes (a one-to-one map of
  // the 64-bit numbers), so that the top bits of the mix find a field at once: every
  // line of the list is looked up, and most lines are no cut name.
  std::vector<std::uint64_t> mixed_;
  std::vector<std::uint32_t> cut_;     // how many cut names have the field
  std::vector<std::uint8_t> points_;   // how many points have it, up to 2
  std::vector<std::uint32_t> first_;   // the line of its first point
  std::vector<std::uint32_t> starts_;  // where the fields of each value of the top bits start
  unsigned topShift_ = 63;
  // The fields of the lines read, mixed, waiting to be looked up a few at a time: the
  // tables are far larger than a cache where many names were cut, and a few look-ups
  // under way at once wait for memory together rather than one after the other.
  struct Waiting {
    std::uint64_t mixed;
    std::uint32_t line;
    std::uint32_t from, to;  // where it may be among the cut fields
  };
  static constexpr std::size_t kWaiting = 32;
  Waiting waiting_[kWaiting] = {};
  std::size_t waitingNow_ = 0;
  std::uint32_t line_ = 0;  // of the byte next written, 0 the count line
  char field_[8] = {};
  std::size_t inField_ = 0;  // bytes of the current line's field so far
  bool fieldDone_ = false;   // the current line's field is looked up, or too short
  bool afterCr_ = false;
  bool ended_ = false;  // a Ctrl-Z: nothing after it is in the list
};

// What an ordering tells its user of the names.
struct OrderingReport {
  TextCoding coding = TextCoding::Utf8;  // the catalogue's, which its names below are in
  bool firstLineIsPoint = false;
  std::int64_t cut = 0;       // names cut to kNameField bytes
  std::int64_t nowEqual = 0;  // of these, the ones now equal to another point's name
  std::vector<std::string> equalNames;  // a few of them, bytes as in the list
  bool moreEqual = false;               // there are others
  bool any() const { return firstLineIsPoint || cut > 0; }
};

// The names listed at most in a report.
inline constexpr std::size_t kReportedNames = 5;

// The report on an ordering with `notes`; `writeList` writes its ordered list to the sink
// given, and is called only when a name was cut.
OrderingReport reportOf(const OrderingNotes& notes, const std::function<void(ByteSink&)>& writeList);

}  // namespace koordel
