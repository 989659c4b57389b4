#pragma once
// The lines of a pane over the bytes it shows, and the user's changes, in Qt's strings:
// the faces' own line index and edits (model::PaneLines), which keep only where each
// line starts and decode a line when it is looked at, so that a catalogue of a million
// points stays quick, and give back on a save the very bytes of every line the user
// did not change.
#include <QString>
#include <cstdint>
#include <string>

#include "formats/code_page.h"
#include "model/pane_lines.h"
#include "model/text.h"

namespace koordel::ui {

// A place in the text: a line and a column in that line as shown (UTF-16 units).
using TextPos = model::TextPos;

class PaneLines {
 public:
  // Shows `text`; the edits go.
  void reset(model::Text text) { lines_.reset(std::move(text)); }
  // Takes `text` when it only adds lines to the one shown and nothing was edited;
  // false (and nothing changed) otherwise.
  bool extend(const model::Text& text) { return lines_.extend(text); }
  // Takes `text` in place of the text shown when it holds the same bytes (kept
  // elsewhere, say); the lines, the edits and all stay. False (and nothing changed)
  // otherwise.
  bool takeSame(const model::Text& text) { return lines_.takeSame(text); }

  const model::Text& original() const { return lines_.original(); }
  bool edited() const { return lines_.edited(); }

  // Never less than one: an empty text is one empty line, and a text that ends with a
  // line end has an empty last line after it.
  std::int64_t count() const { return lines_.count(); }
  QString line(std::int64_t i) const { return QStringView(lines_.line(i)).toString(); }
  // The characters of line i, counted without making them.
  std::int64_t lineLength(std::int64_t i) const { return lines_.lineLength(i); }
  // At most `most` characters from the start of line i (see model::PaneLines).
  QString lineStart(std::int64_t i, std::size_t most, bool* whole = nullptr) const {
    return QStringView(lines_.lineStart(i, most, whole)).toString();
  }
  TextPos end() const { return lines_.end(); }
  TextPos clamp(TextPos p) const { return lines_.clamp(p); }
  // The widest line in characters; edited lines count as typed.
  qsizetype widest() const { return static_cast<qsizetype>(lines_.widest()); }

  // Puts `text` ('\n' between lines) in place of the text from `from` to `to`;
  // returns the end of the new text.
  TextPos replace(TextPos from, TextPos to, const QString& text) {
    const QStringView view(text);
    return lines_.replace(from, to, std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())));
  }
  // The shown text from `from` to `to`, '\n' between lines.
  QString text(TextPos from, TextPos to) const {
    QString out;
    lines_.text(from, to, [&out](std::u16string_view piece) { out.append(QStringView(piece)); });
    return out;
  }

  // The bytes a save writes (see model::PaneLines::bytes).
  std::string bytes() const { return lines_.bytes(); }
  TextCoding coding() const { return lines_.coding(); }

  // Offsets into the whole shown text ('\n' counting one), for the accessibility
  // interface.
  std::int64_t offsetOf(TextPos p) const { return lines_.offsetOf(p); }
  TextPos posAt(std::int64_t offset) const { return lines_.posAt(offset); }
  std::int64_t characterCount() const { return lines_.characterCount(); }

 private:
  model::PaneLines lines_;
};

}  // namespace koordel::ui
