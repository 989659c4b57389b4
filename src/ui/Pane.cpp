#include "ui/Pane.h"

#include <QAccessible>

namespace koordel::ui {

PaneView::PaneView(PaneEdit* view, std::function<void()> typed) : QObject(view), view_(view), typed_(std::move(typed)) {
  connect(view_, &PaneEdit::edited, this, [this] {
    shownVersion_ = ~std::uint64_t{0};  // the widget no longer shows the model's text
    shown_ = model::Text();
    typed_();
  });
}

std::string PaneView::typedText() {
  // The model takes this as the pane's text: the widget shows it already.
  shown_ = model::Text(view_->bytes());
  return *shown_;
}

void PaneView::letGo() {
  if (letGo_ || !shown_ || view_->lines().edited() || QAccessible::isActive()) return;
  letGo_ = true;
  letGoVersion_ = shownVersion_;
  letGoView_ = view_->view();
  view_->setText(model::Text(std::string()), false);
  shown_ = model::Text();
  shownVersion_ = ~std::uint64_t{0};
}

void PaneView::showNothing() {
  letGo_ = false;
  view_->setText(model::Text(std::string()), false);
  shown_ = model::Text();
  shownVersion_ = ~std::uint64_t{0};
}

bool PaneView::takeKept(const model::PaneText& pane) {
  if (pane.version() != shownVersion_) return false;
  const model::Text& text = pane.bytes();
  if (!text.made()) return true;
  // The model keeps the same text elsewhere now (in a file): the widget takes it from
  // there, so that the bytes are not held twice.
  if (!text.sameAs(shown_) && view_->lines().original().sameAs(shown_) && view_->takeSame(text)) shown_ = text;
  return false;
}

void PaneView::show(const model::PaneText& pane) {
  const model::Text& text = pane.bytes();
  if (pane.version() == shownVersion_) {
    takeKept(pane);
    return;
  }
  if (letGo_) {
    letGo_ = false;
    if (pane.version() == letGoVersion_) {
      // The action left this pane alone: the same text, where the user left it.
      view_->setText(text, false);
      view_->restoreView(letGoView_);
      shownVersion_ = pane.version();
      shown_ = text;
      return;
    }
  }
  shownVersion_ = pane.version();
  // The model took what was typed: the widget keeps its edits, cursor and view.
  if (shown_ && (text.sameAs(shown_) || text.view() == shown_.view())) {
    shown_ = text;
    return;
  }
  // Lines only added (the total line after ordering) keep the view where it is.
  view_->setText(text);
  shown_ = text;
}

}  // namespace koordel::ui
