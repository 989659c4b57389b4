#include "model/start.h"

#include <cwctype>
#include <filesystem>
#include <system_error>

#include "model/messages.h"

namespace koordel::model {

namespace {

namespace fs = std::filesystem;

// The name of the folder of its own that a window started in the home folder works in.
constexpr std::string_view kOwnFolder = "Koordel";

// Names are UTF-8 here; on Windows a path of plain chars would be read in the ANSI
// code page.
fs::path pathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string textOf(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A folder's name as plain as it gets: whole, without "." and "..", without a
// separator at the end, in one case where the system ignores case. In the system's own
// form: on Linux the bytes, which need not be UTF-8 (a folder named in Windows-1251).
fs::path::string_type plainName(const fs::path& folder) {
  std::error_code ec;
  fs::path plain = fs::absolute(folder, ec).lexically_normal();
  if (ec) plain = folder.lexically_normal();
  if (!plain.has_filename() && plain.has_relative_path()) plain = plain.parent_path();
  fs::path::string_type name = plain.native();
#ifdef _WIN32
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
#endif
  return name;
}

// One folder under two names: a link, a separator at the end, another case on Windows
// (where the library's file identity does not always see through the first two).
bool sameFolder(const fs::path& a, const fs::path& b) {
  if (plainName(a) == plainName(b)) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

WindowCommand windowCommand(const std::vector<std::string>& args) {
  WindowCommand c;
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
      help = true;
    } else if (!optionsEnded && (arg == "-V" || arg == "--version")) {
      version = true;
    } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
      c.kind = WindowCommand::Kind::Wrong;
      c.problem = "unknown option '" + arg + "'; a FILE whose name begins with '-' goes after '--'";
      return c;
    } else {
      files.push_back(arg);
    }
  }
  if (help) {
    c.kind = WindowCommand::Kind::Help;
  } else if (version) {
    c.kind = WindowCommand::Kind::Version;
  } else if (files.size() > 1) {
    c.kind = WindowCommand::Kind::Wrong;
    c.problem = "one FILE at most: the window has one top field";
  } else if (!files.empty()) {
    c.file = files.front();
  }
  return c;
}

bool hasDisplay(const std::function<std::string(const char*)>& env) {
  const bool x11 = !env("DISPLAY").empty();
  const bool wayland = !env("WAYLAND_DISPLAY").empty();
  const std::string platforms = env("QT_QPA_PLATFORM");
  if (platforms.empty()) return x11 || wayland;
  // "wayland;xcb": tried in turn; each may carry options after a colon.
  std::size_t from = 0;
  while (from <= platforms.size()) {
    std::size_t to = platforms.find(';', from);
    if (to == std::string::npos) to = platforms.size();
    const std::string entry = platforms.substr(from, to - from);
    const std::string name = entry.substr(0, entry.find(':'));
    if (name == "xcb") {
      if (x11) return true;
    } else if (name.starts_with("wayland")) {
      if (wayland) return true;
    } else if (!name.empty()) {
      return true;
    }
    from = to + 1;
  }
  return false;
}

std::string workFolderFor(const std::string& started, const std::string& home, const std::string& documents) {
  if (home.empty() || !sameFolder(pathOf(started), pathOf(home))) return started;
  return textOf(pathOf(documents.empty() ? home : documents) / kOwnFolder);
}

WorkPlace enterWorkFolder(const std::string& home, const std::string& documents, const std::string& file) {
  WorkPlace place{{}, file};
  std::error_code ec;
  const fs::path started = fs::current_path(ec);
  if (ec) return place;
  const std::string folder = workFolderFor(textOf(started), home, documents);
  if (folder == textOf(started)) return place;
  // The name as the user gave it, read against the folder it was given in.
  if (!file.empty() && !pathOf(file).is_absolute()) place.file = textOf(started / pathOf(file));
  fs::create_directories(pathOf(folder), ec);
  if (!ec) fs::current_path(pathOf(folder), ec);
  place.status = msg::workFolder(ec ? textOf(started) : folder);
  return place;
}

}  // namespace koordel::model
