// How the window program starts: its command line, the display it needs, and the
// folder it works in, which is not the home folder a desktop's menu starts it in.
#include "model/start.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "model/messages.h"
#include "model/outputs.h"

namespace {

namespace fs = std::filesystem;
using koordel::model::enterWorkFolder;
using koordel::model::hasDisplay;
using koordel::model::windowCommand;
using koordel::model::WindowCommand;
using koordel::model::workFolderFor;
using Kind = WindowCommand::Kind;

// One row of the command-line table. `fault` names the defect the row would catch, not the
// behaviour expected, since it is printed only when a check fails: "--help opens a window" stands
// beside `Kind::Help`.
struct CommandCase {
  const char* fault;
  std::vector<std::string> args;
  Kind kind;
  // An empty string, not a null pointer, stands for no file, because the field is compared as
  // text. A refused command line and a request for help or version expect it empty too.
  const char* file;     // for the top field
  const char* problem;  // for standard error; "" when none
};

// The rows fix which argument wins. Help is found even after a file, so "pts.txt --help" gives
// `Kind::Help` and an empty file. After "--" nothing is an option any more: "-- --help" gives a
// window with "--help" as its file. Of two unreadable arguments only the option is reported:
// "-platform offscreen" complains of "-platform", not of "offscreen".
const CommandCase kCommandCases[] = {
    {"the window without a file is refused", {}, Kind::Window, "", ""},
    {"the file of a menu's \"Open with\" is dropped", {"/home/u/pts.txt"}, Kind::Window, "/home/u/pts.txt", ""},
    {"a name with blanks is cut at them", {"my points.txt"}, Kind::Window, "my points.txt", ""},
    {"a name that begins with a dash is taken for an option", {"--", "-e.txt"}, Kind::Window, "-e.txt", ""},
    {"a lone dash is refused as an option", {"-"}, Kind::Window, "-", ""},
    {"--help opens a window", {"--help"}, Kind::Help, "", ""},
    {"-h opens a window", {"-h"}, Kind::Help, "", ""},
    {"help after a file is missed", {"pts.txt", "--help"}, Kind::Help, "", ""},
    {"--version opens a window", {"--version"}, Kind::Version, "", ""},
    {"-V opens a window", {"-V"}, Kind::Version, "", ""},
    {"--help after -- is taken for the option", {"--", "--help"}, Kind::Window, "--help", ""},
    {"an unknown option becomes the file", {"--frobnicate"}, Kind::Wrong, "",
     "unknown option '--frobnicate'; a FILE whose name begins with '-' goes after '--'"},
    {"Qt's own options are taken for a file", {"-platform", "offscreen"}, Kind::Wrong, "",
     "unknown option '-platform'; a FILE whose name begins with '-' goes after '--'"},
    {"a second file is silently dropped", {"a.txt", "b.txt"}, Kind::Wrong, "",
     "one FILE at most: the window has one top field"},
};

// The arguments are given without the program's own name, so an empty vector is a plain start. All
// three results are checked in each row, so a wrong kind cannot hide behind a right file.
TEST(WindowCommandLine, TakesOneFileHelpAndVersion) {
  for (const CommandCase& c : kCommandCases) {
    const WindowCommand got = windowCommand(c.args);
    EXPECT_EQ(got.kind, c.kind) << c.fault;
    EXPECT_EQ(got.file, c.file) << c.fault;
    EXPECT_EQ(got.problem, c.problem) << c.fault;
  }
}

// The help is searched only for its key parts, which leaves its wording free to change. The
// version and the complaint are compared whole, final newline included; `wrongCommandLine` has to
// add the "koordel: " prefix and the hint line around the bare problem text.
TEST(WindowCommandLine, HelpNamesEveryWayToStartAndVersionTheRelease) {
  const std::string help = koordel::model::msg::windowHelp();
  for (const char* part : {"Usage: koordel [FILE]", "--help", "--version", "koordel-batch", "Koordel", "Exit status"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  EXPECT_EQ(koordel::model::msg::windowVersion(), "koordel 1.12\n");
  EXPECT_EQ(koordel::model::msg::wrongCommandLine("one FILE at most"),
            "koordel: one FILE at most\nTry 'koordel --help' for more information.\n");
}

// A variable missing from `env` is unset, while one mapped to "" is set but empty; both must count
// as absent.
struct DisplayCase {
  const char* fault;
  std::map<std::string, std::string> env;
  bool display;
};

// With no platform named, either display variable is enough. A named platform decides which one
// counts: "xcb" with only WAYLAND_DISPLAY set has no display, though a Wayland one is there. In a
// list one usable entry is enough: "wayland;xcb" with only DISPLAY set passes through its second
// name. "offscreen" and "vnc" need neither variable.
const DisplayCase kDisplayCases[] = {
    {"an X11 desktop is not seen", {{"DISPLAY", ":0"}}, true},
    {"a Wayland desktop is not seen", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
    {"no display aborts inside Qt", {}, false},
    {"an empty DISPLAY is taken for one", {{"DISPLAY", ""}}, false},
    {"the offscreen tests find no display", {{"QT_QPA_PLATFORM", "offscreen"}}, true},
    {"a platform with options is not seen", {{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, true},
    {"X11 asked for by name without DISPLAY aborts", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, false},
    {"X11 asked for by name", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, true},
    {"Wayland asked for by name without WAYLAND_DISPLAY aborts",
     {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":1"}},
     false},
    {"the second of two platforms is not tried", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, true},
    {"a Wayland variant is taken for a platform without a display", {{"QT_QPA_PLATFORM", "wayland-egl"}}, false},
};

TEST(WindowDisplay, IsWhereQtFindsOne) {
  for (const DisplayCase& c : kDisplayCases) {
    // The lookup is handed in as a function, so the rows never touch the real environment, and the
    // result does not depend on the desktop the tests run under. An unset name comes back as an
    // empty string.
    const auto env = [&c](const char* name) {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::string() : it->second;
    };
    EXPECT_EQ(hasDisplay(env), c.display) << c.fault;
  }
}

TEST(WindowDisplay, TheMessagePointsToTheBatch) {
  const std::string text = koordel::model::msg::noDisplay();
  // With a start position of 0, `rfind` can match only at the very beginning, so this is a prefix
  // check.
  EXPECT_EQ(text.rfind("koordel: ", 0), 0u);
  for (const char* part : {"DISPLAY", "WAYLAND_DISPLAY", "koordel-batch"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
}

// Gives a path as UTF-8 bytes in a plain string. `u8string` returns `char8_t` text, which does not
// convert to `std::string` by itself, hence the copy; `string()` would use the narrow encoding of
// the system on Windows.
std::string textOf(const fs::path& p) {
  const std::u8string t = p.u8string();
  return std::string(t.begin(), t.end());
}

// A scratch home with a folder in it, and the current directory given back at the end.
class WorkFolder : public testing::Test {
 protected:
  // The current directory is noted before anything else, as `TearDown` returns to it. The test's
  // name and a clock count keep the scratch folders of different tests and runs apart. No
  // "Koordel" folder is made here, so a test can tell whether the code under test made it.
  void SetUp() override {
    was_ = fs::current_path();
    root_ = fs::temp_directory_path() /
            ("koordel-start-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(root_);
    home_ = root_ / "home";
    fs::create_directories(home_ / "survey");
  }
  // The order matters: the process has to leave the scratch tree before it is deleted, since
  // Windows refuses to remove a current directory and elsewhere the next test would start in a
  // folder that is gone.
  void TearDown() override {
    fs::current_path(was_);
    fs::remove_all(root_);
  }
  std::string home() const { return textOf(home_); }

  fs::path was_, root_, home_;
};

// Checks the choice of folder alone, by its text; the process does not move for the table rows. A
// folder other than home must come back exactly as it was given.
TEST_F(WorkFolder, IsTheStartedOneUnlessThatIsHome) {
  const std::string own = textOf(home_ / "Koordel");
  struct Case {
    const char* fault;
    std::string started, home, documents, expected;
  };
  // Home is recognised by the place, not the spelling: "home/" and "home/survey/.." both lead to
  // the own folder. That folder goes under the documents folder when one is given, as in
  // "home/Documents/Koordel", and under home when it is empty. With an empty home nothing can
  // match, so the started folder stays.
  const Case cases[] = {
      {"the menu's home folder is worked in", home(), home(), home(), own},
      {"home with a trailing separator is not home", home() + "/", home(), home(), own},
      {"home through another name is not home", textOf(home_ / "survey" / ".."), home(), home(), own},
      {"a folder of one's own is left", textOf(home_ / "survey"), home(), home(), textOf(home_ / "survey")},
      {"the folder above home is taken for it", textOf(root_), home(), home(), textOf(root_)},
      {"the documents folder is not used", home(), home(), textOf(home_ / "Documents"),
       textOf(home_ / "Documents" / "Koordel")},
      {"without documents the folder goes nowhere", home(), home(), "", own},
      {"without a home every folder is home", textOf(home_ / "survey"), "", "", textOf(home_ / "survey")},
  };
  for (const Case& c : cases) EXPECT_EQ(workFolderFor(c.started, c.home, c.documents), c.expected) << c.fault;
#ifndef _WIN32
  // a folder named in Windows-1251, as copied from a Windows machine, is no UTF-8
  const fs::path named = home_ / "\xD1\xFA\xB8\xEC\xEA\xE0";
  fs::create_directory(named);
  EXPECT_EQ(workFolderFor(named.native(), home(), home()), named.native()) << "a folder named in Windows-1251";
  // Entering the folder for real sends the current path, with its bytes that are no UTF-8, through
  // the comparison with home. The empty status means that the window stayed where it was.
  fs::current_path(named);
  EXPECT_EQ(enterWorkFolder(home(), home(), "pts.txt").status, "") << "a folder named in Windows-1251";
#endif
#ifdef _WIN32
  // Windows ignores case in a name, and so must the comparison
  std::string shouted = home();
  // The cast to `unsigned char` comes first because `toupper` is undefined for negative values,
  // which the bytes of a non-ASCII temporary path can be.
  for (char& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(workFolderFor(shouted, home(), home()), own) << "home in capitals is not home";
#endif
}

TEST_F(WorkFolder, StartedAtHomeTheWindowMovesIntoItsOwnFolder) {
  fs::current_path(home_);
  const koordel::model::WorkPlace place = enterWorkFolder(home(), home(), "pts.txt");
  const fs::path own = home_ / "Koordel";
  EXPECT_TRUE(fs::is_directory(own));
  // `equivalent` compares the folders themselves, so a temporary path that goes through a symbolic
  // link does not fail the test by its spelling.
  EXPECT_TRUE(fs::equivalent(fs::current_path(), own));
  EXPECT_EQ(place.status, koordel::model::msg::workFolder(textOf(own)));
  // the file named on the command line is still the one in the home folder
  EXPECT_EQ(place.file, textOf(home_ / "pts.txt"));
  // a file written by its relative name now lands in the window's own folder
  std::ofstream(koordel::model::kTestList) << "x";
  EXPECT_TRUE(fs::exists(own / koordel::model::kTestList));
  EXPECT_FALSE(fs::exists(home_ / koordel::model::kTestList));

  // the second start finds its folder and what the first left there
  fs::current_path(home_);
  // A full path, which the move must not alter. Neither the file nor its "data" folder exists, so
  // the name has to pass through without being looked up.
  const std::string whole = textOf(root_ / "data" / "pts.txt");
  const koordel::model::WorkPlace again = enterWorkFolder(home(), home(), whole);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), own));
  EXPECT_TRUE(fs::exists(own / koordel::model::kTestList));
  EXPECT_EQ(again.file, whole);
}

// Since the directory does not change, the relative name still leads to the same file and is
// returned as typed, and no "Koordel" folder appears in home.
TEST_F(WorkFolder, StartedElsewhereTheWindowStaysAndSaysNothing) {
  fs::current_path(home_ / "survey");
  const koordel::model::WorkPlace place = enterWorkFolder(home(), home(), "pts.txt");
  EXPECT_TRUE(fs::equivalent(fs::current_path(), home_ / "survey"));
  EXPECT_EQ(place.status, "");
  EXPECT_EQ(place.file, "pts.txt");
  EXPECT_FALSE(fs::exists(home_ / "Koordel"));
}

TEST_F(WorkFolder, AFolderThatCannotBeMadeLeavesTheWindowAtHome) {
  // a file where the folder would be: nothing of the user's is replaced
  std::ofstream(home_ / "Koordel") << "the user's own file";
  fs::current_path(home_);
  const koordel::model::WorkPlace place = enterWorkFolder(home(), home(), "");
  EXPECT_TRUE(fs::equivalent(fs::current_path(), home_));
  // The status still names the folder that files will land in, here home. The expected text is
  // built from the current path rather than `home_`, because the two may be spelled differently
  // when the temporary folder is reached through a link.
  EXPECT_EQ(place.status, koordel::model::msg::workFolder(textOf(fs::current_path())));
  std::ifstream kept(home_ / "Koordel");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "the user's own file");
}

}  // namespace
