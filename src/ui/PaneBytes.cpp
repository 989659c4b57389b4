/*
 * Thin adapters between Qt's strings and the model's UTF-16 ones: the model's functions decide how
 * bytes are shown, measured and encoded, and the string type changes here.
 */
#include "ui/PaneBytes.h"

#include "model/pane_lines.h"

namespace koordel::ui {

namespace {

// The view borrows the QString's own storage, so the string must outlive it and stay unchanged
// meanwhile.
std::u16string_view utf16(const QString& text) {
  const QStringView view(text);
  return {view.utf16(), static_cast<std::size_t>(view.size())};
}

QString fromUtf16(const std::u16string& text) { return QStringView(text).toString(); }

}  // namespace

// Shown text gathers in a temporary string first, and `out` keeps what it held.
void appendShown(std::string_view bytes, QString& out) {
  std::u16string shown;
  model::appendShown(bytes, shown);
  out.append(QStringView(shown));
}

QString shownText(std::string_view bytes) { return fromUtf16(model::shownText(bytes)); }

qsizetype shownLength(std::string_view bytes) { return static_cast<qsizetype>(model::shownLength(bytes)); }

QString shownText(std::string_view bytes, TextCoding coding) { return fromUtf16(model::shownText(bytes, coding)); }

qsizetype shownLength(std::string_view bytes, TextCoding coding) {
  return static_cast<qsizetype>(model::shownLength(bytes, coding));
}

bool appendWindows1251(const QString& text, std::string& out) { return model::encodeWindows1251(utf16(text), out); }

}  // namespace koordel::ui
