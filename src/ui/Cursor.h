#pragma once
#include <QGuiApplication>

namespace koordel::ui {

// A cursor for the whole application while the object lives: the busy cursor while an
// action runs, the arrow over a box shown meanwhile.
class OverrideCursor {
 public:
  explicit OverrideCursor(Qt::CursorShape shape) { QGuiApplication::setOverrideCursor(shape); }
  ~OverrideCursor() { QGuiApplication::restoreOverrideCursor(); }
  OverrideCursor(const OverrideCursor&) = delete;
  OverrideCursor& operator=(const OverrideCursor&) = delete;
};

}  // namespace koordel::ui
