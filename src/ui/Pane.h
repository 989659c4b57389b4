#pragma once
// A text pane's widget over the model's pane text. The widget is brought up to date
// only when the window shows something, so an action that fills a pane several times
// (a drawing, then the list again) lays out a large text once.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "road/window.h"

class QPlainTextEdit;

namespace koordel::ui {

class PaneView : public QObject {
  Q_OBJECT
 public:
  // `typed` is told when the user changes the text.
  PaneView(QPlainTextEdit* view, std::function<void()> typed);

  // Shows the text unless the widget shows it already.
  void show(const road::PaneText& text);
  // What the user has typed, in the bytes a save writes.
  std::string typedText();

 private:
  QPlainTextEdit* view_;
  std::function<void()> typed_;
  std::uint64_t shownVersion_ = ~std::uint64_t{0};
  road::Text shown_;  // the text the widget holds
  bool showing_ = false;
};

}  // namespace koordel::ui
