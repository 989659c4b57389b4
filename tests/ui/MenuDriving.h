#pragma once
// The panes' context menus as a user reaches them: by a key on a pane, then an item
// chosen, the save dialog answered by the fake shell.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include "ui/Main.h"
#include "ui/PaneEdit.h"

namespace menus {

// The menu open on the screen, if any.
inline QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// The pane's menu opened by `key` (with `mods`) with the focus in the pane.
inline QMenu* openBy(koordel::ui::PaneEdit* pane, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  pane->setFocus();
  QTest::keyClick(pane, key, mods);
  return openMenu();
}

// The items' captions as an assistive tool reads them, separators left out.
inline QStringList accessibleItems(QMenu* menu) {
  QStringList names;
  QAccessibleInterface* m = QAccessible::queryAccessibleInterface(menu);
  if (!m) return names;
  for (int i = 0; i < m->childCount(); ++i)
    if (QAccessibleInterface* item = m->child(i); item && item->role() != QAccessible::Separator)
      names << item->text(QAccessible::Name) + (item->state().disabled ? QStringLiteral(" (off)") : QString());
  return names;
}

// Chooses the item of that caption; its dialog comes once the menu has closed.
inline bool choose(QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions())
    if (a->text() == caption && a->isEnabled()) {
      menu->close();
      a->trigger();
      QCoreApplication::processEvents();
      return true;
    }
  return false;
}

}  // namespace menus
