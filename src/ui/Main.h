#pragma once
// The main window of Koordel, a Qt front end over the window's model: it builds the
// widgets of the layout, shows the model's pane texts, field texts and button states,
// and forwards clicks and typing. Every action, name and state lives in the model.
#include <QWidget>
#include <array>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "model/local_files.h"
#include "model/pane_documents.h"
#include "model/window.h"

class QLabel;
class QPushButton;
class QTranslator;

namespace koordel::ui {

class PaneEdit;
class PaneView;
class Shell;
class TFileNameEdit;

class TfMain : public QWidget, private model::User {
  Q_OBJECT
 public:
  explicit TfMain(Shell& shell, QWidget* parent = nullptr);
  ~TfMain() override;

  model::Window& model() { return model_; }
  // The private folder of the scratch files.
  const ScratchDir& scratch() const { return files_.scratchFolder(); }
  // The button of that name in the layout, or the one that runs `a`; null where there
  // is none.
  QPushButton* button(std::string_view name) const;
  QPushButton* button(const model::Action& a) const;
  // A press by the user, whether the button is enabled or not: a failure goes to the
  // top-level error handler.
  void press(const model::Action& a);
  // A file name, as bytes, into the top field as if the user typed it there: the name
  // of the command line.
  void typeChosenName(const std::string& name);
  // The window's status line (model::WorkPlace::status) in place of Label3's own line;
  // a folder too long for it loses its middle, and its tip shows it whole.
  void showStatus(const std::string& status);

  // The controls under the names the layout gives them.
  TFileNameEdit* FileNameEdit1 = nullptr;
  TFileNameEdit* FileNameEdit2 = nullptr;
  PaneEdit* Memo1 = nullptr;
  PaneEdit* Memo2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  // A file dropped anywhere on the window goes into the top field, as if chosen there.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void buildControls();
  // Brings every widget up to date with the model.
  void showModel();
  void takeKeptPanes();

  // What the model asks of the person at the window.
  void message(const std::string& text) override;
  bool errorBox(const std::string& message) override;
  void focusFileName() override;
  void busy(bool on) override;
  std::string typedText(model::Side side) override;
  void endProgram(int code) override;
  // A scheme just saved, shown in a window of its own (ui/SchemeView.h).
  void openFile(const std::string& file) override;

  Shell& shell_;
  model::LocalFiles files_;
  // The lists in blocks side by side, large panes kept in files.
  engine::BlockEngine engine_;
  model::Window model_;
  // The documents each pane's context menu saves (ui/PaneMenu.h).
  model::PaneDocuments documents_;
  std::vector<std::pair<std::string_view, QPushButton*>> buttons_;  // by the name in the layout
  std::array<PaneView*, 2> panes_{};
  std::array<TFileNameEdit*, 2> fields_{};
  int busyDepth_ = 0;
  // A pane could not show its text for want of memory; the user is not told yet.
  bool paneOutOfMemory_ = false;
  bool centred_ = false;
  bool focusAsked_ = false;  // the model gave the focus to a control itself
};

// Qt's own words, the buttons of the boxes and the file dialog, in the window's
// language; null when Qt's translations are not installed, and Qt then speaks English.
std::unique_ptr<QTranslator> qtTranslations();

}  // namespace koordel::ui
