#pragma once
// The context menu of a pane: the documents of the pane's list (model::PaneDocuments),
// each saved through the save dialog, then the pane's own copy and select all. A
// standard popup menu, so that assistive tools read its items through MSAA.
#include <windows.h>

#include <optional>

#include "model/pane_documents.h"

namespace koordel::win32 {

// Shows the menu of `pane` (the pane of `side`) owned by `owner` and does what is
// chosen; returns once that is done. `at` is where the mouse asked for it, on the
// screen; none for the keyboard, which gets it at the caret.
void showPaneMenu(HWND owner, HWND pane, model::Side side, model::PaneDocuments& documents,
                  std::optional<POINT> at);

// What WM_CONTEXTMENU's `l` tells: the point on the screen, none for the keyboard.
std::optional<POINT> contextMenuPoint(LPARAM l);

}  // namespace koordel::win32
