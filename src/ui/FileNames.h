#pragma once
// File names between the window's fields and the file system. On Linux a file name is
// bytes, and catalogues copied from Windows machines keep names in Windows-1251, which
// are not UTF-8 and which Qt cannot hold in a QString: it shows such a byte as U+FFFD
// and its own file dialog does not list the file at all. The fields hold text, so the
// bytes are found again here.
#include <QString>
#include <string>
#include <string_view>

namespace koordel::ui {

// The bytes of the file a field's text names. Each part of the path is UTF-8 when
// that exists or nothing else fits; a part that does not exist in UTF-8 is taken as
// the one entry of its folder shown under that text, either as the panes show bytes
// (0xD2 as "Т") or as Qt decodes names (U+FFFD for each byte that is not UTF-8, as a
// native file dialog hands them over). Two entries alike leave the UTF-8 bytes, so a
// doubtful name fails to open rather than opening another file. A name in quotes
// (model::quotedName) keeps them around the bytes of the name inside.
std::string nameBytes(const QString& text);

// A name's bytes for a field, readable as the panes show bytes.
QString shownName(std::string_view bytes);

}  // namespace koordel::ui
