#pragma once
// How a pane shows bytes that were never promised to be UTF-8, and how a line the user
// changed becomes bytes again. Catalogues come from Windows machines as often as not,
// so a text that is not UTF-8 as a whole is shown byte by byte as the Windows-1251
// letters it stands for (0xD2 is "Т", 0xB9 is "№") rather than with replacement marks
// that would hide the names of the points. The rules are the faces' own
// (model/pane_lines.h); these give and take Qt's strings.
#include <QChar>
#include <QString>
#include <string>
#include <string_view>

#include "formats/code_page.h"

namespace koordel::ui {

using koordel::TextCoding;
using koordel::windows1251;

// Valid UTF-8 sequences as they are (no overlong forms, no surrogates, nothing above
// U+10FFFF), every other byte as its Windows-1251 character: for a bit of text on its
// own, a file's name or a message.
QString shownText(std::string_view bytes);
void appendShown(std::string_view bytes, QString& out);
// The length shownText(bytes) would have, without making it.
qsizetype shownLength(std::string_view bytes);

// A line of a pane, whose text is read by one code page as a whole (codingOf): in a
// text that is not UTF-8 every byte is its Windows-1251 character, UTF-8 or not.
QString shownText(std::string_view bytes, TextCoding coding);
qsizetype shownLength(std::string_view bytes, TextCoding coding);

// Appends `text` in Windows-1251; false (and `out` unchanged) when a character has no
// byte there.
bool appendWindows1251(const QString& text, std::string& out);

}  // namespace koordel::ui
