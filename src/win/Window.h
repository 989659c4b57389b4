#pragma once
// The main window of Koordel as native Win32 controls, a front end over the window's
// model: it builds the controls of the layout, shows the model's pane texts, field
// texts and button states, and forwards clicks and typing. Every action, name and state
// lives in the model.
#include <windows.h>

#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "model/local_files.h"
#include "model/pane_documents.h"
#include "model/window.h"
#include "win/Pane.h"

namespace koordel::win32 {

class MainWindow final : private model::User {
 public:
  explicit MainWindow(HINSTANCE instance);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return hwnd_; }
  void show(int how);
  // Keys the window takes before the controls do: Tab out of the panes, Enter on a
  // button, F4 in a file-name field, and the tab order. True when the message was
  // handled.
  bool preTranslate(MSG& msg);
  // A file name (UTF-8) into the top field as if the user typed it there: the name of
  // the command line.
  void typeChosenName(const std::string& name);
  // The window's status line (model::WorkPlace::status) in place of its label's own
  // line; a folder too long for it loses its middle.
  void showStatus(const std::string& status);

 private:
  // A pane's control and the model's text it shows. The control is brought up to date
  // only when the window shows something, so an action that fills a pane several times
  // (a drawing, then the list again) hands it one text.
  struct Pane {
    PaneControl* control = nullptr;
    HWND hwnd = nullptr;
    std::uint64_t version = ~std::uint64_t{0};  // of the model's text the control shows
    model::Text shown;                          // the bytes the control shows, edits and all
    // Let go while an action runs (see letGo()): the version and the view to come back to.
    bool letGo = false;
    std::uint64_t letGoVersion = 0;
    PaneControl::View letGoView;
  };

  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
  LRESULT handleMessage(UINT message, WPARAM w, LPARAM l);
  void buildControls();
  HFONT fontFor(model::Font font, const std::wstring& text, int room, int height);
  HFONT fontOfSize(model::Font font, int pixels);
  void command(int id, int code);
  void drawButton(const DRAWITEMSTRUCT& item);
  // Brings every control up to date with the model.
  void showModel();
  void showPane(model::Side side);
  void setText(HWND control, const std::wstring& text);
  void press(const model::Action& a);
  // What the control runs: a button's action; none for any other control.
  std::optional<model::Action> actionOf(HWND control) const;
  // Runs `work` on a thread of its own and answers the window's messages meanwhile,
  // taking no input from the user; returns once the work is done. Every question the
  // model asks of the user on that thread comes back to this one (onWindowThread).
  void runAside(const std::function<void()>& work);
  template <typename F>
  auto onWindowThread(F&& f) -> decltype(f());
  bool isUserInput(const MSG& msg) const;
  // Lets a pane drop its text while an action runs, so that the old texts and the new
  // ones the action makes are not held at once (a list of a million points is some
  // 45 MB a pane); showPane() gives it back, view and all. A pane the user typed in
  // keeps its text, and so does one an assistive tool reads.
  void letGo(Pane& p);
  void paneEdited(model::Side side);
  void browse(model::Side side);
  bool isPane(HWND control) const;
  HWND controlNamed(std::string_view name) const;

  // What the model asks of the person at the window.
  void message(const std::string& text) override;
  bool errorBox(const std::string& message) override;
  void focusFileName() override;
  void busy(bool on) override;
  std::string typedText(model::Side side) override;
  void endProgram(int code) override;
  // A scheme just saved, opened with the program Windows has for it.
  void openFile(const std::string& file) override;
  // The context menu of the pane `pane`; `at` on the screen, none for the keyboard.
  void paneMenu(HWND pane, std::optional<POINT> at);

  model::LocalFiles files_;
  // The lists in blocks side by side, as the Qt window works on them.
  engine::BlockEngine engine_;
  model::Window model_;
  // The documents each pane's context menu saves (win/PaneMenu.h).
  model::PaneDocuments documents_;
  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  std::vector<HWND> controls_;  // by place in model::controls()
  std::array<Pane, 2> panes_{};
  std::array<HWND, 2> fields_{};
  std::array<HWND, 2> browse_{};
  std::map<std::pair<model::Font, int>, HFONT> fonts_;
  HBRUSH red_ = nullptr;
  HWND lastFocus_ = nullptr;   // the control with the focus when the window was left
  DWORD windowThread_ = 0;
  bool pressing_ = false;      // an action runs, from the click until its result is shown
  bool fieldChanged_ = false;  // the top field changed meanwhile: told to the model after
  bool closeAsked_ = false;    // the window was closed meanwhile: it closes after
  int boxes_ = 0;              // a box is open: the arrow, not the wait cursor
  bool settingText_ = false;   // the window itself sets a control's text
  bool focusAsked_ = false;    // the model gave the focus to a control itself
  bool ending_ = false;
};

}  // namespace koordel::win32
