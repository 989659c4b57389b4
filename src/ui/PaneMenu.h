#pragma once
// The context menu of a pane: the documents of the pane's list (model::PaneDocuments),
// each saved through a save dialog, then the pane's own copy and select all. It opens
// by the right mouse button, the context-menu key and Shift+F10.
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <memory>

#include "model/pane_documents.h"

class QFileDialog;
class QMenu;
class QWidget;

namespace koordel::ui {

class PaneEdit;
class Shell;

class PaneMenu : public QObject {
  Q_OBJECT
 public:
  PaneMenu(PaneEdit* pane, model::Side side, model::PaneDocuments& documents, Shell& shell);

  // Opens the menu at `global`, unless a menu is open already; the menu, which deletes
  // itself once closed.
  QMenu* open(const QPoint& global);
  // Saves `item` of the pane's list through the save dialog.
  void save(const model::DocumentItem& item);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Where a menu opened by a key goes: at the cursor, where it is in view.
  QPoint keyboardPlace() const;

  PaneEdit* pane_;
  model::Side side_;
  model::PaneDocuments& documents_;
  Shell& shell_;
};

// The save dialog: in the folder of `proposed`, its name filled in, offering `types`.
// Neither Qt's own dialog nor the platform's changes the current directory.
std::unique_ptr<QFileDialog> saveFileDialog(QWidget* parent, const QString& title, const QString& proposed,
                                            const QStringList& types);

}  // namespace koordel::ui
