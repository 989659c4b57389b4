#pragma once
// Text between the model and the Win32 controls. The model holds bytes: names and
// messages in UTF-8, panes in whatever the catalogue came in, often Windows-1251. The
// controls hold UTF-16. A byte that is not part of a valid UTF-8 sequence is shown as
// its Windows-1251 letter, as the other faces show it, and typed text goes back in the
// code page its pane was shown in.
#include <string>
#include <string_view>

namespace koordel::win32 {

// UTF-8 (names, captions, messages) to UTF-16 and back; invalid bytes as Windows-1251.
std::wstring wide(std::string_view bytes);
std::string utf8(std::wstring_view text);

// True when some byte of `bytes` is shown through Windows-1251.
bool hasForeignBytes(std::string_view bytes);

// The bytes of a pane's text as the user left it, CR LF between lines. A line the user
// did not change keeps the bytes it was shown from (`shown`); a changed line is written
// in Windows-1251 when the pane showed such bytes (`foreign`) and every character has a
// byte there, else in UTF-8.
std::string typedBytes(std::wstring_view text, std::string_view shown, bool foreign);

}  // namespace koordel::win32
