#include "win/Encoding.h"

#include "model/pane_lines.h"

namespace koordel::win32 {

// wchar_t is UTF-16 on Windows, as the faces' characters are.

std::wstring wide(std::string_view bytes) {
  const std::u16string shown = model::shownText(bytes);
  return std::wstring(shown.begin(), shown.end());
}

std::string utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  model::encodeUtf8(std::u16string(text.begin(), text.end()), out);
  return out;
}

}  // namespace koordel::win32
