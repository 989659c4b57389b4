#pragma once
// The lines of a pane over the bytes it shows, and the user's changes as lines put in
// place of others. A catalogue of a million points is one text of some 40 MB: the pane
// keeps only where each line starts, decodes a line when it is looked at, and, once the
// user types, a table from each shown line to the original line it still is or to the
// edited text that replaced it. So a save gives back the very bytes of every line the
// user did not change, whatever their encoding.
#include <QString>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/code_page.h"
#include "model/text.h"

namespace koordel::ui {

// A place in the text: a line and a column in that line as shown (UTF-16 units).
struct TextPos {
  std::int64_t line = 0;
  qsizetype column = 0;
  friend auto operator<=>(const TextPos&, const TextPos&) = default;
};

class PaneLines {
 public:
  PaneLines();  // one empty line

  // Shows `text`; the edits go.
  void reset(model::Text text);
  // Takes `text` when it only adds lines to the one shown and nothing was edited;
  // false (and nothing changed) otherwise.
  bool extend(const model::Text& text);
  // Takes `text` in place of the text shown when it holds the same bytes (kept
  // elsewhere, say); the lines, the edits and all stay. False (and nothing changed)
  // otherwise.
  bool takeSame(const model::Text& text);

  const model::Text& original() const { return text_; }
  bool edited() const { return !map_.empty(); }

  // Never less than one: an empty text is one empty line, and a text that ends with a
  // line end has an empty last line after it.
  std::int64_t count() const { return map_.empty() ? starts() : static_cast<std::int64_t>(map_.size()); }
  QString line(std::int64_t i) const;
  TextPos end() const;
  TextPos clamp(TextPos p) const;
  // The widest line in characters: counted from the bytes, so a line of many-byte
  // characters is not taken for a long one; edited lines count as typed.
  qsizetype widest() const { return widest_; }

  // Puts `text` ('\n' between lines) in place of the text from `from` to `to`;
  // returns the end of the new text.
  TextPos replace(TextPos from, TextPos to, const QString& text);
  // The shown text from `from` to `to`, '\n' between lines.
  QString text(TextPos from, TextPos to) const;

  // The bytes a save writes: CR LF between lines; untouched lines as they came, edited
  // ones in the code page the text is shown in (Windows-1251 where the text is not
  // UTF-8 and the line has only characters it has; UTF-8 otherwise).
  std::string bytes() const;
  // The code page the text is shown in, decided for the whole text (codingOf): a byte
  // reads alike wherever it stands in it.
  TextCoding coding() const { return coding_; }

  // Offsets into the whole shown text ('\n' counting one), for the accessibility
  // interface. Worked out from the start as far as asked and kept until an edit.
  std::int64_t offsetOf(TextPos p) const;
  TextPos posAt(std::int64_t offset) const;
  std::int64_t characterCount() const { return offsetOf(end()); }

 private:
  struct Edit {
    QString text;
    std::int64_t from;  // the original line it was made from, or -1
  };

  std::int64_t starts() const;
  std::uint64_t start(std::int64_t i) const;
  void addStart(std::uint64_t at);
  // The bytes of original line i without its line end.
  std::string_view originalLine(std::int64_t i) const;
  // The original line that shown line i is or was made from, or -1.
  std::int64_t origin(std::int64_t i) const;
  std::int64_t entryFor(const QString& text, std::int64_t from);
  void releaseEntry(std::int64_t entry);
  void appendEncoded(const Edit& e, std::string& out) const;
  void indexFrom(std::uint64_t at);
  void measureFrom(std::int64_t line);

  model::Text text_;
  // Where each original line starts; 32 bits for any text under 4 GiB.
  std::vector<std::uint32_t> starts32_;
  std::vector<std::uint64_t> starts64_;
  bool wide_ = false;
  // Empty while nothing is edited. Else one entry per shown line: an original line's
  // number, or -1 - k for edits_[k].
  std::vector<std::int64_t> map_;
  std::vector<Edit> edits_;
  std::vector<std::int64_t> freeEdits_;
  qsizetype widest_ = 0;
  TextCoding coding_ = TextCoding::Utf8;
  mutable std::vector<std::int64_t> offsets_;  // offsets_[i]: where line i starts
};

}  // namespace koordel::ui
