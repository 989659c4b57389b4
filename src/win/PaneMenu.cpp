/*
 * Builds a pane's popup menu, waits for the choice and carries it out before returning. The menu
 * hands back the chosen id instead of posting a command, so one function sees the choice through.
 * Copy, select all and the question for the selection go to the pane as edit control messages; a
 * document goes through the save dialog to model::PaneDocuments.
 */
#include "win/PaneMenu.h"

#include <string>
#include <vector>

#include "model/messages.h"
#include "win/Dialogs.h"
#include "win/Encoding.h"

namespace koordel::win32 {

namespace {

// The commands: the documents' items from 1 in the order of the model's items, then
// the pane's own.
constexpr UINT kFirstDocument = 1;
// Documents take the ids below this one, so there is room for 99 of them.
constexpr UINT kCopy = 100;
constexpr UINT kSelectAll = 101;

// At the caret where it is in the pane's sight, else near its corner.
POINT keyboardPlace(HWND pane) {
  RECT client{};
  GetClientRect(pane, &client);
  POINT at{4, 4};
  POINT caret{};
  // GetCaretPos() answers in client coordinates, so the test against the client area comes before
  // the conversion to the screen.
  if (GetFocus() == pane && GetCaretPos(&caret) && PtInRect(&client, caret)) at = caret;
  ClientToScreen(pane, &at);
  return at;
}

void saveDocument(HWND owner, model::Side side, model::PaneDocuments& documents, const model::DocumentItem& item) {
  std::vector<std::wstring> types;
  for (const model::FormatEntry* f : item.formats) types.push_back(wide(f->fileType));
  // The first format gives the proposed name, so an item needs at least one.
  const std::optional<SaveChoice> choice = chooseSaveFile(owner, wide(model::saveTitle(item)),
                                                          wide(documents.proposed(side, *item.formats.front())), types);
  if (!choice) return;
  const std::string file = utf8(choice->file);
  documents.saveChosen(side, model::chosenFormat(item, file, choice->type), file);
}

}  // namespace

std::optional<POINT> contextMenuPoint(LPARAM l) {
  if (l == -1) return std::nullopt;
  // The casts to short keep the sign: on a screen left of the main one, a low word of 0xFFF6 is x
  // = -10.
  return POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
}

void showPaneMenu(HWND owner, HWND pane, model::Side side, model::PaneDocuments& documents, std::optional<POINT> at) {
  const std::vector<model::DocumentItem> items = documents.items();
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const UINT documentState = documents.hasList(side) ? MF_ENABLED : MF_GRAYED;
  for (std::size_t i = 0; i < items.size(); ++i)
    AppendMenuW(menu, MF_STRING | documentState, kFirstDocument + i, wide(items[i].caption).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  DWORD from = 0, to = 0;
  SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  // Equal ends mean a bare caret, with nothing to copy.
  AppendMenuW(menu, MF_STRING | (from != to ? MF_ENABLED : MF_GRAYED), kCopy, wide(model::msg::kMenuCopy).c_str());
  AppendMenuW(menu, MF_STRING, kSelectAll, wide(model::msg::kMenuSelectAll).c_str());
  const POINT place = at ? *at : keyboardPlace(pane);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, place.x, place.y, 0, owner, nullptr));
  DestroyMenu(menu);
  // A menu closed without a choice gives 0, which matches no branch.
  if (chosen == kCopy) {
    SendMessageW(pane, WM_COPY, 0, 0);
  } else if (chosen == kSelectAll) {
    SendMessageW(pane, EM_SETSEL, 0, -1);
  } else if (chosen >= kFirstDocument && chosen < kFirstDocument + items.size()) {
    saveDocument(owner, side, documents, items[chosen - kFirstDocument]);
  }
}

}  // namespace koordel::win32
