#pragma once
// Text between the model and the Win32 controls. The model holds bytes: names and
// messages in UTF-8, panes in whatever the catalogue came in, often Windows-1251. The
// controls hold UTF-16. A pane's text that is not UTF-8 as a whole is shown byte by byte
// as Windows-1251 letters, as the Qt window shows it, and typed text goes back in the
// code page its pane was shown in.
#include <string>
#include <string_view>

namespace koordel::win32 {

// UTF-8 (names, captions, messages) to UTF-16 and back; invalid bytes as Windows-1251.
std::wstring wide(std::string_view bytes);
std::string utf8(std::wstring_view text);

// True when `bytes` is not UTF-8 as a whole: a pane shows it in Windows-1251.
bool hasForeignBytes(std::string_view bytes);

// A pane's text, or a line of it, to UTF-16: in Windows-1251 byte by byte where the
// whole text is `foreign`, UTF-8 or not; else as UTF-8.
std::wstring paneWide(std::string_view bytes, bool foreign);

// The bytes of a pane's text as the user left it, CR LF between lines. A line the user
// did not change keeps the bytes it was shown from (`shown`); a changed line is written
// in Windows-1251 when the pane showed its text so (`foreign`) and every character has a
// byte there, else in UTF-8.
std::string typedBytes(std::wstring_view text, std::string_view shown, bool foreign);

}  // namespace koordel::win32
