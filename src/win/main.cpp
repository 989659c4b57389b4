// Koordel's window on the Windows desktop.
// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "model/local_files.h"
#include "engine/memory.h"
#include "model/messages.h"
#include "model/start.h"
#include "win/Dialogs.h"
#include "win/Encoding.h"
#include "win/Window.h"

namespace {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> arguments() {
  std::vector<std::string> args;
  int count = 0;
  if (LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) args.push_back(koordel::win32::utf8(list[i]));
    LocalFree(list);
  }
  return args;
}

// A window program has no console of its own: the text goes where its output was sent,
// else to the console it was started from, else into a box.
void say(const std::string& text, bool error) {
  HANDLE out = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out && out != INVALID_HANDLE_VALUE && !GetConsoleMode(out, &mode)) {
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      const std::wstring wide = koordel::win32::wide(text);
      DWORD written = 0;
      WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      CloseHandle(console);
      return;
    }
  }
  koordel::win32::messageBox(nullptr, koordel::win32::wide(text));
}

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = koordel::win32::utf8(path);
  CoTaskMemFree(path);
  return folder;
}

// The user's folder, %USERPROFILE%, where a shortcut without a folder of its own
// starts a program.
std::string userFolder() {
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", buffer, 32768);
  if (n > 0 && n < 32768) return koordel::win32::utf8(buffer);
  return knownFolder(FOLDERID_Profile);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  namespace model = koordel::model;
  koordel::engine::returnLargeBlocksToTheSystem();
  const model::WindowCommand command = model::windowCommand(arguments());
  switch (command.kind) {
    case model::WindowCommand::Kind::Help:
      say(model::msg::windowHelp(), false);
      return 0;
    case model::WindowCommand::Kind::Version:
      say(model::msg::windowVersion(), false);
      return 0;
    case model::WindowCommand::Kind::Wrong:
      say(model::msg::wrongCommandLine(command.problem), true);
      return 2;
    case model::WindowCommand::Kind::Window:
      break;
  }
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // The panes hand assistive tools their text as COM objects, and the file dialog
  // wants COM too.
  const HRESULT ole = OleInitialize(nullptr);
  // Started in the user's folder, the window works in Documents\Koordel.
  const model::WorkPlace place = model::enterWorkFolder(userFolder(), knownFolder(FOLDERID_Documents), command.file);
  // One window at a time on this folder's working lists: a second one says so and ends.
  const model::WindowStart start = model::startWindow(
      [](const std::string& warning) { koordel::win32::messageBox(nullptr, koordel::win32::wide(warning)); });
  if (!start.refusal.empty()) {
    koordel::win32::messageBox(nullptr, koordel::win32::wide(start.refusal));
    return 0;
  }
  for (const std::string& notice : start.notices) koordel::win32::messageBox(nullptr, koordel::win32::wide(notice));
  {
    koordel::win32::MainWindow fMain(instance);
    if (!place.status.empty()) fMain.showStatus(place.status);
    if (!place.file.empty()) fMain.typeChosenName(place.file);
    fMain.show(show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (fMain.preTranslate(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (SUCCEEDED(ole)) OleUninitialize();
  // Every way out of the program ends with exit code 0.
  return 0;
}
