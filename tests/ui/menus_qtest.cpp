// The panes' context menus: opened on either pane by the context-menu key, Shift+F10 and
// the mouse, read by an assistive tool, and an item that saves the catalogue or the
// scheme of the pane's list through the save dialog.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

#include "FakeShell.h"
#include "MenuDriving.h"
#include "TestFiles.h"
#include "model/messages.h"
#include "ui/FileNameEdit.h"
#include "ui/Main.h"
#include "ui/PaneEdit.h"
#include "ui/PaneMenu.h"

using koordel::ui::PaneEdit;
using koordel::ui::TfMain;
namespace msg = koordel::model::msg;

Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class MenusTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString oldCwd_;
  std::unique_ptr<FakeShell> shell_;
  std::unique_ptr<TfMain> w_;

  static QString u(const char* text) { return QString::fromUtf8(text); }
  PaneEdit* pane(bool left) const { return left ? w_->Memo1 : w_->Memo2; }
  QString path(const QString& name) const { return dir_->filePath(name); }

  // TEST, the test list chosen, ordered and converted to MSK 74-2.
  void convertTestList() {
    w_->button("Button8")->click();
    shell_->nextChoice = QStringLiteral("TEST_CKChel.txt");
    w_->FileNameEdit1->browseButton()->click();
    w_->button("Button2")->click();
    w_->button("Button5")->click();
    QVERIFY(!w_->model().paneList(koordel::model::Side::Right).file.empty());
    shell_->messages.clear();
  }
  QStringList allItems(bool on) const {
    const QString off = on ? QString() : QStringLiteral(" (off)");
    QStringList items{u(msg::kMenuCatalogue) + off, u(msg::kMenuScheme) + off};
#ifdef KOORDEL_UI_MAPS
    items << u(msg::kMenuMap) + off;
#endif
    return items << u(msg::kMenuCopy) + QStringLiteral(" (off)") << u(msg::kMenuSelectAll);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    shell_ = std::make_unique<FakeShell>();
    QSettings().clear();
    w_ = std::make_unique<TfMain>(*shell_);
    w_->show();
  }

  void cleanup() {
    if (QMenu* m = menus::openMenu()) m->close();
    w_.reset();
    QDir::setCurrent(oldCwd_);
    dir_.reset();
  }

  void keysOpenTheMenuOnBothPanes_data() {
    QTest::addColumn<bool>("left");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    for (const bool left : {true, false}) {
      const QByteArray side = left ? "left" : "right";
      QTest::newRow(side + " pane, Shift+F10") << left << Qt::Key_F10 << Qt::KeyboardModifiers(Qt::ShiftModifier);
      QTest::newRow(side + " pane, menu key") << left << Qt::Key_Menu << Qt::KeyboardModifiers(Qt::NoModifier);
    }
  }
  void keysOpenTheMenuOnBothPanes() {
    QFETCH(bool, left);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    // Before a list is there, the documents are in the menu, but off.
    QMenu* menu = menus::openBy(pane(left), key, mods);
    QVERIFY(menu);
    QCOMPARE(menus::accessibleItems(menu), allItems(false));
    menu->close();
    convertTestList();
    menu = menus::openBy(pane(left), key, mods);
    QVERIFY(menu);
    QCOMPARE(menus::accessibleItems(menu), allItems(true));
    // A second press while it is open opens no second menu.
    QTest::keyClick(pane(left), key, mods);
    int shown = 0;
    for (QMenu* m : w_->findChildren<QMenu*>()) shown += m->isVisible() ? 1 : 0;
    QCOMPARE(shown, 1);
  }

  void theMouseOpensItToo() {
    convertTestList();
    for (PaneEdit* p : {w_->Memo1, w_->Memo2}) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), p->viewport()->mapToGlobal(QPoint(20, 20)));
      QApplication::sendEvent(p->viewport(), &event);
      QMenu* menu = menus::openMenu();
      QVERIFY(menu);
      QCOMPARE(menus::accessibleItems(menu), allItems(true));
      menu->close();
    }
  }

  // Each pane's item proposes the name beside that pane's list and saves through the
  // dialog's answer: the type chosen there, the system of the pane's list.
  void anItemSavesThroughTheDialog() {
    convertTestList();
    const QString types = u(msg::kTypeCatalogueText) + QStringLiteral(";;") + u(msg::kTypeCatalogueCsv) +
                          QStringLiteral(";;") + u(msg::kTypeCatalogueXlsx);
    shell_->nextSave = path(u("каталог слева"));
    shell_->nextSaveType = 1;
    QVERIFY(menus::choose(menus::openBy(w_->Memo1, Qt::Key_F10, Qt::ShiftModifier), u(msg::kMenuCatalogue)));
    QCOMPARE(shell_->saveDialogs.size(), 1);
    QCOMPARE(shell_->saveDialogs[0], (QStringList{u("Каталог координат"), u("TEST_CKChel_catalogue.txt"), types}));
    const QByteArray csv = bytesOf(path(u("каталог слева")));
    QVERIFY2(csv.startsWith("\xEF\xBB\xBF"), csv.left(40).constData());
    QVERIFY(csv.contains(u("Система координат;СК г. Челябинска\r\n").toUtf8()));
    QCOMPARE(shell_->messages, QStringList{u(msg::kSeeFile) + path(u("каталог слева"))});

    shell_->nextSave = path(QStringLiteral("right.svg"));
    shell_->nextSaveType = 0;
    QVERIFY(menus::choose(menus::openBy(w_->Memo2, Qt::Key_Menu), u(msg::kMenuScheme)));
    QCOMPARE(shell_->saveDialogs.size(), 2);
    QCOMPARE(shell_->saveDialogs[1],
             (QStringList{u("Схема"), u("TEST_CKChel.txt_MCK742_scheme.svg"), u(msg::kTypeScheme)}));
    const QByteArray svg = bytesOf(path(QStringLiteral("right.svg")));
    QVERIFY(svg.startsWith("<?xml"));
    QVERIFY(svg.contains(u("МСК-74, зона 2").toUtf8()));
#ifdef KOORDEL_UI_SVG
    // The drawing saved is shown in a window of its own, which reads it.
    QWidget* view = nullptr;
    int views = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == QStringLiteral("SchemeView") && top->isVisible()) {
        view = top;
        ++views;
      }
    QCOMPARE(views, 1);
    QCOMPARE(view->windowTitle(), u(msg::kSchemeWindowTitle) + QStringLiteral("right.svg"));
    QVERIFY(view->height() > view->width());  // an A4 sheet upright
    QVERIFY(view->close());
    QVERIFY(!view->isVisible());
#endif

    // The name's extension wins over the type left chosen.
    shell_->nextSave = path(QStringLiteral("right.xlsx"));
    QVERIFY(menus::choose(menus::openBy(w_->Memo2, Qt::Key_Menu), u(msg::kMenuCatalogue)));
    QVERIFY(bytesOf(path(QStringLiteral("right.xlsx"))).startsWith("PK\x03\x04"));
    // A catalogue is shown in no window.
    for (QWidget* top : QApplication::topLevelWidgets())
      QVERIFY2(!(top->objectName() == QStringLiteral("SchemeView") && top->isVisible()), qPrintable(top->windowTitle()));
    QCOMPARE(shell_->failures, QStringList());
  }

  void aCancelledDialogSavesNothing() {
    convertTestList();
    const QStringList before = QDir(dir_->path()).entryList(QDir::Files);
    shell_->nextSave.clear();
    QVERIFY(menus::choose(menus::openBy(w_->Memo1, Qt::Key_Menu), u(msg::kMenuScheme)));
    QCOMPARE(shell_->saveDialogs.size(), 1);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), before);
    QCOMPARE(shell_->messages, QStringList());
  }

  // The real dialog: a save dialog in the proposed name's folder, that name filled in,
  // the types offered, the first chosen.
  void theSaveDialogProposesTheNameInItsFolder() {
    QVERIFY(QDir(dir_->path()).mkdir(u("Участок 7")));
    const QStringList types{u(msg::kTypeCatalogueText), u(msg::kTypeCatalogueCsv)};
    const auto dialog =
        koordel::ui::saveFileDialog(w_.get(), u("Каталог координат"), u("Участок 7/точки 1_catalogue.txt"), types);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->windowTitle(), u("Каталог координат"));
    QCOMPARE(dialog->directory().absolutePath(), QDir(dir_->path()).absoluteFilePath(u("Участок 7")));
    QCOMPARE(dialog->nameFilters(), types);
    QCOMPARE(dialog->selectedNameFilter(), types[0]);
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), u("точки 1_catalogue.txt"));
    QCOMPARE(QDir::currentPath(), dir_->path());
  }

  // Copy and select all act on the pane, as its keys do.
  void thePanesOwnItems() {
    convertTestList();
    QMenu* menu = menus::openBy(w_->Memo2, Qt::Key_Menu);
    QVERIFY(menus::choose(menu, u(msg::kMenuSelectAll)));
    QVERIFY(w_->Memo2->hasSelection());
    menu = menus::openBy(w_->Memo2, Qt::Key_Menu);
    // Enabled now that there is a selection (no " (off)" mark).
    QVERIFY(menus::accessibleItems(menu).contains(u(msg::kMenuCopy)));
    menu->close();
  }
};

QTEST_MAIN(MenusTest)
#include "menus_qtest.moc"
