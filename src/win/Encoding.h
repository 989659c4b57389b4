#pragma once
// Text between the model and the Win32 controls. The model holds bytes: names and
// messages in UTF-8, often with a Windows-1251 name in them; the controls hold UTF-16.
// A byte that is not part of a valid UTF-8 sequence is shown as its Windows-1251 letter,
// as the Qt window shows it. (The panes read their whole text by one code page: see
// model/pane_lines.h and win/Pane.h.)
#include <string>
#include <string_view>

namespace koordel::win32 {

// UTF-8 (names, captions, messages) to UTF-16 and back; invalid bytes as Windows-1251.
std::wstring wide(std::string_view bytes);
std::string utf8(std::wstring_view text);

}  // namespace koordel::win32
