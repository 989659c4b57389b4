#pragma once
// A scheme just saved, shown in a window of its own: the drawing scaled to the window,
// its proportions kept, so that the user sees at once what was saved. Only where Qt's
// SVG module is (Debian: qt6-svg-dev).
#include <QString>

class QWidget;

namespace koordel::ui {

// The window showing the SVG file `file` (a name as the panes show it), closed and gone
// with the program or when the user closes it; null where no drawing can be shown (no
// SVG module, or a file it cannot read).
QWidget* showScheme(QWidget* parent, const QString& file);

}  // namespace koordel::ui
