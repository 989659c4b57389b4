#pragma once
// How a pane shows bytes that were never promised to be UTF-8, and how a line the user
// changed becomes bytes again. Catalogues come from Windows machines as often as not,
// so a byte that is not part of a valid UTF-8 sequence is shown as the Windows-1251
// letter it stands for (0xD2 is "Т", 0xB9 is "№") rather than as a replacement mark
// that would hide the name of the point.
#include <QChar>
#include <QString>
#include <string>
#include <string_view>

#include "pointlist/code_page.h"

namespace koordel::ui {

using koordel::windows1251;

// Valid UTF-8 sequences as they are (no overlong forms, no surrogates, nothing above
// U+10FFFF), every other byte as its Windows-1251 character.
QString shownText(std::string_view bytes);
void appendShown(std::string_view bytes, QString& out);
// The length shownText(bytes) would have, without making it.
qsizetype shownLength(std::string_view bytes);

// What a line's bytes say about the encoding its text was written in.
enum class LineBytes {
  Ascii,    // nothing above 127: any encoding
  Utf8,     // valid UTF-8 with characters beyond ASCII
  Foreign,  // at least one byte that is shown through Windows-1251
};
LineBytes lineBytes(std::string_view bytes);

// Appends `text` in Windows-1251; false (and `out` unchanged) when a character has no
// byte there.
bool appendWindows1251(const QString& text, std::string& out);

}  // namespace koordel::ui
