#pragma once
// How the window program starts, before any window exists: what its command line asks
// for, whether there is a display to show a window on, and the folder it works in.
// The Qt window and the Win32 window both start this way; none of it needs a window,
// so tests reach it directly.
#include <functional>
#include <string>
#include <vector>

namespace koordel::model {

// What the command line asks of the window program: `koordel [FILE]`, `--help`,
// `--version`.
struct WindowCommand {
  enum class Kind {
    Window,   // open the window; `file`, when not empty, goes into its top field
    Help,     // print msg::windowHelp() and end with 0
    Version,  // print msg::windowVersion() and end with 0
    Wrong,    // print `problem` and the hint to --help on standard error, end with 2
  };
  Kind kind = Kind::Window;
  std::string file;
  std::string problem;
};

// `args` are the arguments after the program's name, in UTF-8 (bytes on Linux).
WindowCommand windowCommand(const std::vector<std::string>& args);

// True where Qt finds a display to open the window on, by the environment it looks at
// (`env` gives a variable's value, empty when unset): QT_QPA_PLATFORM names the
// platforms to try, else Wayland and X11 are tried; Wayland needs WAYLAND_DISPLAY, X11
// needs DISPLAY, and a platform of neither (offscreen, vnc, eglfs …) needs no display.
bool hasDisplay(const std::function<std::string(const char*)>& env);

// The folder the window works in, given the folder it was started in: that folder,
// unless it is the home folder `home`, where a desktop's menu starts programs. There
// the working lists and the test list would pile up among the user's own files, so
// the window works in the folder "Koordel" under `documents` instead. Empty `home`:
// the started folder.
std::string workFolderFor(const std::string& started, const std::string& home, const std::string& documents);

// Where the window ended up working, once enterWorkFolder() moved it there.
struct WorkPlace {
  // The working folder for the window's status line; empty where the window works in
  // the folder it was started in, as it always did.
  std::string status;
  // The FILE of the command line for the top field: a relative name is made whole
  // against the folder the program was started in when the window works elsewhere.
  std::string file;
};

// Makes the process's current directory the folder that workFolderFor() gives for the
// current one (made when missing), so that the working lists and the test list land
// there. Where that folder cannot be made or entered, the window stays where it was
// started, and the status line says so. Names in UTF-8.
WorkPlace enterWorkFolder(const std::string& home, const std::string& documents, const std::string& file);

}  // namespace koordel::model
