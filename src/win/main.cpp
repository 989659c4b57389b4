// Koordel's window on the Windows desktop.
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <commctrl.h>

#include "road/local_files.h"
#include "road/memory.h"
#include "win/Dialogs.h"
#include "win/Encoding.h"
#include "win/Window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  koordel::road::returnLargeBlocksToTheSystem();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // One window at a time on this folder's working lists: a second one says so and ends.
  const koordel::road::WindowStart start = koordel::road::startWindow(
      [](const std::string& warning) { koordel::win32::messageBox(nullptr, koordel::win32::wide(warning)); });
  if (!start.refusal.empty()) {
    koordel::win32::messageBox(nullptr, koordel::win32::wide(start.refusal));
    return 0;
  }
  for (const std::string& notice : start.notices) koordel::win32::messageBox(nullptr, koordel::win32::wide(notice));
  koordel::win32::MainWindow fMain(instance);
  fMain.show(show);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (fMain.preTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Every way out of the program ends with exit code 0.
  return 0;
}
