#pragma once
// The lines of a text pane over the bytes it shows, and the user's changes as lines put
// in place of others, for every face: the characters are UTF-16, as both windowing
// systems take them. A catalogue of a million points is one text of some 40 MB: the
// pane keeps only where each line starts, decodes a line when it is looked at, and,
// once the user types, a table from each shown line to the original line it still is
// or to the edited text that replaced it. So a save gives back the very bytes of every
// line the user did not change, whatever their encoding.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/code_page.h"
#include "model/text.h"

namespace koordel::model {

// ---- Characters as a pane shows them ---------------------------------------------------

// Valid UTF-8 sequences as they are, every other byte as its Windows-1251 character:
// for a bit of text on its own, a file's name or a message.
void appendShown(std::string_view bytes, std::u16string& out);
std::u16string shownText(std::string_view bytes);
// The length shownText(bytes) would have, without making it.
std::size_t shownLength(std::string_view bytes);

// A line of a pane, whose text is read by one code page as a whole (codingOf): in a
// text that is not UTF-8 every byte is its Windows-1251 character, UTF-8 or not.
void appendShown(std::string_view bytes, TextCoding coding, std::u16string& out);
std::u16string shownText(std::string_view bytes, TextCoding coding);
std::size_t shownLength(std::string_view bytes, TextCoding coding);

// Appends `text` in Windows-1251; false (and `out` unchanged) when a character has no
// byte there.
bool encodeWindows1251(std::u16string_view text, std::string& out);
// Appends `text` in UTF-8; a lone surrogate, which has no UTF-8, as U+FFFD.
void encodeUtf8(std::u16string_view text, std::string& out);

// ---- Lines ---------------------------------------------------------------------------

// A line is shown up to its first kShownMost characters, then the cut mark: a list
// without line ends can be one line of hundreds of megabytes, which no face can lay out
// whole. The bytes stay whole; a save and an action take all of them.
inline constexpr std::size_t kShownMost = 65536;
inline constexpr char16_t kCutMark = u'\u2026';

// A place in the text: a line and a column in that line as shown (UTF-16 units).
struct TextPos {
  std::int64_t line = 0;
  std::int64_t column = 0;
  friend auto operator<=>(const TextPos&, const TextPos&) = default;
};

class PaneLines {
 public:
  PaneLines();  // one empty line

  // Shows `text`; the edits go.
  void reset(Text text);
  // Takes `text` when it only adds lines to the one shown and nothing was edited;
  // false (and nothing changed) otherwise.
  bool extend(const Text& text);
  // Takes `text` in place of the text shown when it holds the same bytes (kept
  // elsewhere, say); the lines, the edits and all stay. False (and nothing changed)
  // otherwise.
  bool takeSame(const Text& text);

  // Drops the text, one empty line shown meanwhile, but keeps where its lines start,
  // so that the same bytes given back (giveBack()) are not indexed again: a face lets
  // its text go while an action makes new ones, and most actions leave one pane as it
  // was. The index of a million lines is 4 MB; the text, some 45 MB.
  void letGo();
  // After letGo(): shows `text`, which the caller vouches holds the bytes let go, by the
  // index kept. A text of another length is shown anew (reset()). False when it was.
  bool giveBack(const Text& text);

  const Text& original() const { return text_; }
  bool edited() const { return !map_.empty(); }

  // Never less than one: an empty text is one empty line, and a text that ends with a
  // line end has an empty last line after it.
  std::int64_t count() const { return map_.empty() ? starts() : static_cast<std::int64_t>(map_.size()); }
  std::u16string line(std::int64_t i) const;
  // The characters of line i, counted without making them.
  std::int64_t lineLength(std::int64_t i) const;
  // At most `most` characters from the start of line i, no more of it decoded than
  // that (a pair of surrogates is not parted): a line of megabytes is drawn from its
  // start. `whole` is told whether that is all of the line.
  std::u16string lineStart(std::int64_t i, std::size_t most, bool* whole = nullptr) const;
  TextPos end() const;
  TextPos clamp(TextPos p) const;
  // The widest line in characters: counted from the bytes, so a line of many-byte
  // characters is not taken for a long one; edited lines count as typed.
  std::int64_t widest() const { return widest_; }

  // Puts `text` ('\n' between lines) in place of the text from `from` to `to`;
  // returns the end of the new text.
  TextPos replace(TextPos from, TextPos to, std::u16string_view text);
  // The shown text from `from` to `to`, '\n' between lines.
  std::u16string text(TextPos from, TextPos to) const;
  // The same in pieces, handed over in order, so that a face builds a string of its
  // own without a copy of the whole.
  void text(TextPos from, TextPos to, const std::function<void(std::u16string_view)>& piece) const;

  // The bytes a save writes: CR LF between lines; untouched lines as they came, edited
  // ones in the code page the text is shown in (Windows-1251 where the text is not
  // UTF-8 and the line has only characters it has; UTF-8 otherwise).
  std::string bytes() const;
  // The code page the text is shown in, decided for the whole text (codingOf): a byte
  // reads alike wherever it stands in it.
  TextCoding coding() const { return coding_; }

  // Offsets into the whole shown text ('\n' counting one), for the accessibility
  // interfaces. Worked out from the start as far as asked and kept until an edit.
  std::int64_t offsetOf(TextPos p) const;
  TextPos posAt(std::int64_t offset) const;
  std::int64_t characterCount() const { return offsetOf(end()); }

 private:
  struct Edit {
    std::u16string text;
    std::int64_t from;  // the original line it was made from, or -1
  };

  std::int64_t starts() const;
  std::uint64_t start(std::int64_t i) const;
  void addStart(std::uint64_t at);
  // The bytes of original line i without its line end.
  std::string_view originalLine(std::int64_t i) const;
  // The original line that shown line i is or was made from, or -1.
  std::int64_t origin(std::int64_t i) const;
  // Shown line i: an original line's number (>= 0), or an edit.
  const Edit* editAt(std::int64_t i, std::int64_t& original) const;
  std::int64_t entryFor(std::u16string text, std::int64_t from);
  void releaseEntry(std::int64_t entry);
  void appendEncoded(const Edit& e, std::string& out) const;
  void indexFrom(std::uint64_t at);
  void measureFrom(std::int64_t line);

  Text text_;
  // Where each original line starts; 32 bits for any text under 4 GiB.
  std::vector<std::uint32_t> starts32_;
  std::vector<std::uint64_t> starts64_;
  bool wide_ = false;
  // Empty while nothing is edited. Else one entry per shown line: an original line's
  // number, or -1 - k for edits_[k].
  std::vector<std::int64_t> map_;
  std::vector<Edit> edits_;
  std::vector<std::int64_t> freeEdits_;
  std::int64_t widest_ = 0;
  TextCoding coding_ = TextCoding::Utf8;
  mutable std::vector<std::int64_t> offsets_;  // offsets_[i]: where line i starts
  // The index of the text let go, and how long that text was.
  struct Held {
    std::vector<std::uint32_t> starts32;
    std::vector<std::uint64_t> starts64;
    bool wide = false;
    std::int64_t widest = 0;
    TextCoding coding = TextCoding::Utf8;
    std::vector<std::int64_t> offsets;
    std::size_t size = 0;
  };
  std::unique_ptr<Held> held_;
};

}  // namespace koordel::model
