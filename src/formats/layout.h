#pragma once
// The bytes and widths of the point lists and of the files made from them, each named
// once. The readers and writers of every format take them from here, so that a list
// written by one reads back through another by the same columns.
#include <cstddef>
#include <string_view>

namespace koordel {

// ---- Reading -------------------------------------------------------------------------

// Ctrl-Z, the old DOS end-of-file mark: it ends every input text, whatever follows it.
inline constexpr char kCtrlZ = '\x1a';
// Bytes up to this one (blank, tab, the other control bytes) separate tokens and words;
// every byte above it belongs to one.
inline constexpr unsigned char kLastBlank = 32;
// A token is at most this many bytes: a longer run of bytes above kLastBlank reads as
// several tokens one after the other.
inline constexpr std::size_t kMaxToken = 255;
// The name field: the first bytes of an ordered or converted point line, taken by
// position, so that a name may hold blanks and X may follow it without one.
inline constexpr std::size_t kNameField = 8;
// The name field as a column width: every writer right-aligns the name in it, so that
// what it writes reads back with the same name field.
inline constexpr int kNameWidth = static_cast<int>(kNameField);

// ---- The ordered list ------------------------------------------------------------------

// The ordered list's count line stands behind five blanks, and so does the first line of
// the reversed list that ordering makes on the way, which holds the raw count line.
inline constexpr std::string_view kCountIndent = "     ";
// The numbers of an ordered point line after the name field. X may fill its field, the
// name field being taken by position; Y and Z must stay narrower than theirs, or they
// run into the number before them and the line no longer reads.
inline constexpr int kOrderedXWidth = 11;
inline constexpr int kOrderedYWidth = 12;
inline constexpr int kOrderedZWidth = 8;

// ---- The converted list ----------------------------------------------------------------

// MSK 74-2 coordinates reach seven integer digits, so the converted list is wider; its
// count line is the bare number.
inline constexpr int kConvertedXWidth = 14;
inline constexpr int kConvertedYWidth = 14;
inline constexpr int kConvertedZWidth = 10;

// ---- Exports ---------------------------------------------------------------------------

// CSV: the name field, then X, Y and Z in the converted list's widths, for either list.
inline constexpr int kCsvXWidth = 14;
inline constexpr int kCsvYWidth = 14;
inline constexpr int kCsvZWidth = 10;
// AKT for MapCAD: two blanks, X, one blank, Y.
inline constexpr std::string_view kAktIndent = "  ";
inline constexpr int kAktXWidth = 14;
inline constexpr int kAktYWidth = 14;
// DXF: the coordinate lines of the drawing's x (the list's Y) and y (the list's X), the
// same for an ordered and a converted list.
inline constexpr int kDxfXWidth = 12;
inline constexpr int kDxfYWidth = 11;

}  // namespace koordel
