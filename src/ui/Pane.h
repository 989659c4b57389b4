#pragma once
// A text pane's widget over the model's pane text. The widget is brought up to date
// only when the window shows something, so an action that fills a pane several times
// (a drawing, then the list again) hands it one text.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "model/window.h"
#include "ui/PaneEdit.h"

namespace koordel::ui {

class PaneView : public QObject {
  Q_OBJECT
 public:
  // `typed` is told when the user changes the text.
  PaneView(PaneEdit* view, std::function<void()> typed);

  // Shows the text unless the widget shows it already.
  void show(const model::PaneText& text);
  // Where the widget shows this very text, it takes the bytes from the file the model
  // keeps them in, once they are there; true while they are still being written.
  bool takeKept(const model::PaneText& text);
  // What the user has typed, in the bytes a save writes: the lines the user did not
  // touch as they came.
  std::string typedText();
  // Lets the widget drop the text it shows while an action runs, so that the old texts
  // and the new ones the action makes are not held at once (a list of a million points
  // is some 40 MB a pane); show() gives it back, view and all. Nothing is painted or
  // asked of the widget in between: the window shows the model before every box. A
  // pane the user typed in keeps its text, and so does every pane while an assistive
  // tool is listening, which would be told of the text going and coming.
  void letGo();
  // Shows no text, for want of memory to show the model's; the next show() tries again.
  void showNothing();

 private:
  PaneEdit* view_;
  std::function<void()> typed_;
  std::uint64_t shownVersion_ = ~std::uint64_t{0};
  model::Text shown_;  // the bytes the widget shows, edits and all
  bool letGo_ = false;
  std::uint64_t letGoVersion_ = 0;
  PaneEdit::View letGoView_;
};

}  // namespace koordel::ui
