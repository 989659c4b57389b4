#pragma once
// The boxes and the file dialogs of the running program.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace koordel::win32 {

// The title of every box: the program file's name without its extension.
std::wstring applicationTitle();

// A modal box with the text, no icon and one "OK".
void messageBox(HWND owner, const std::wstring& text);
// The top-level error handler's box: error icon, "OK" and "Cancel" in whatever language
// Windows speaks; true for OK. A failure to show it ends the program at once.
bool errorBox(HWND owner, const std::wstring& text);

// The file-open dialog; `filter` in the dialog's own form (pairs of NUL-ended strings,
// an empty one at the end), empty for none. The chosen file's full path, or none. The
// process's current directory stays as it was.
std::optional<std::wstring> chooseFile(HWND owner, const std::wstring& filter);

// The save dialog titled `title`, in the folder of `proposed` with its name filled in,
// offering `types` (each "Description (*.ext)"), the first chosen; it asks before an
// existing file is replaced. The chosen file's full path and the place of the type
// chosen in `types`, or none. The process's current directory stays as it was.
struct SaveChoice {
  std::wstring file;
  std::size_t type = 0;
};
std::optional<SaveChoice> chooseSaveFile(HWND owner, const std::wstring& title, const std::wstring& proposed,
                                         const std::vector<std::wstring>& types);

}  // namespace koordel::win32
