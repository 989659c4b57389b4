#pragma once
// The main window of Koordel. Every action is the click handler of one button; actions
// pass data to each other only through files, the panes, the two file-name fields and
// the buttons' enabled state.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "pointlist/files.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace koordel {
class TextReader;
class TextWriter;
struct Transform;
}  // namespace koordel

namespace koordel::ui {

class Pane;
class Shell;
class TFileNameEdit;

// Which buttons an action sets, in the order Button1..Button7, Button10..Button12.
enum class StateRow { FileNameEdit1Change, Button1Click, Button2Click, Conversion, Button4Click,
                      Button10Click, Button11Click, Button12Click, Button6Click, Button7Click };

class TfMain : public QWidget {
  Q_OBJECT
 public:
  explicit TfMain(Shell& shell, QWidget* parent = nullptr);
  ~TfMain() override;

  // The handlers. Calling one directly is a click in code: it runs whether the button
  // is enabled or not, and a failure passes on to the caller.
  void FileNameEdit1Change(QObject* Sender);
  void Button1Click(QObject* Sender);
  void Button2Click(QObject* Sender);
  void Button3Click(QObject* Sender);
  void Button4Click(QObject* Sender);
  void Button5Click(QObject* Sender);
  void Button6Click(QObject* Sender);
  void Button7Click(QObject* Sender);
  void Button8Click(QObject* Sender);
  void Button9Click(QObject* Sender);
  void Button10Click(QObject* Sender);
  void Button11Click(QObject* Sender);
  void Button12Click(QObject* Sender);

  // Runs a handler as a press by the user: a failure goes to the top-level handler.
  void press(void (TfMain::*handler)(QObject*), QObject* sender);

  // The text of Memo1 or Memo2 as the actions see it.
  const Pane& pane(const QPlainTextEdit* memo) const;

  // The private folder of the scratch files.
  ScratchDir& scratch() { return *scratch_; }

  TFileNameEdit* FileNameEdit1;
  TFileNameEdit* FileNameEdit2;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  QPushButton* Button6;
  QPushButton* Button7;
  QPushButton* Button8;
  QPushButton* Button9;
  QPushButton* Button10;
  QPushButton* Button11;
  QPushButton* Button12;
  QPlainTextEdit* Memo1;
  QPlainTextEdit* Memo2;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildControls();
  void bind(QPushButton* button, void (TfMain::*handler)(QObject*));
  void setStates(StateRow row);
  void convert(const Transform& t, const char* suffix);
  using ExportWriter = std::function<void(const std::string& source, TextWriter& out)>;
  void exportThroughPane(Pane& pane, const char* list, const QString& outputName,
                         const ExportWriter& write, StateRow row, bool refillWithList);
  [[noreturn]] void endProgram(int code);
  // Shows a message once the panes show what the action has put there.
  void say(const QString& text);
  void showPanes();

  Shell& shell_;
  Pane* left_ = nullptr;   // Memo1
  Pane* right_ = nullptr;  // Memo2
  std::unique_ptr<ScratchDir> scratch_;
  bool centred_ = false;
};

}  // namespace koordel::ui
