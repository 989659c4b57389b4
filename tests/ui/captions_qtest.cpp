// Every caption of the window drawn whole within the size the layout gives its control,
// whatever font the desktop has: the pixels of a caption are found as those in which a
// control differs from itself without its caption, and compared with the same caption
// drawn with room to spare.
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "FakeShell.h"
#include "model/controls.h"
#include "model/messages.h"
#include "ui/Main.h"

using koordel::model::ControlKind;
using koordel::ui::TfMain;

namespace {

QString captionOf(QWidget* w) {
  if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return {};
}

void setCaption(QWidget* w, const QString& text) {
  if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(text);
  if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
}

// The pixels of the control's caption, drawn at `size`.
QRect captionInk(QWidget* w, QSize size) {
  const QRect was = w->geometry();
  const QString caption = captionOf(w);
  w->resize(size);
  const QImage with = w->grab().toImage();
  setCaption(w, QString());
  const QImage without = w->grab().toImage();
  setCaption(w, caption);
  w->setGeometry(was);
  QRect ink;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
  return ink;
}

QString shown(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class CaptionTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString oldCwd_;
  QFont oldFont_;

  // Every caption whole, and on a button clear of its frame.
  static void everyCaptionFits(TfMain& w) {
    for (const koordel::model::ControlSpec& c : koordel::model::controls()) {
      if (c.kind != ControlKind::Button && c.kind != ControlKind::Label) continue;
      auto* control = w.findChild<QWidget*>(QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())));
      QVERIFY(control);
      const QString what = control->objectName() + " \"" + captionOf(control) + "\"";
      QCOMPARE(control->size(), QSize(c.width, c.height));
      const QRect ink = captionInk(control, control->size());
      const QRect free = captionInk(control, control->size() + QSize(200, 40));
      QVERIFY2(!ink.isEmpty(), qPrintable(what + " shows no caption"));
      QVERIFY2(ink.size() == free.size(),
               qPrintable(what + " is cut: " + shown(ink) + " of " + shown(free) + " in " + shown(control->rect())));
      // A button's frame is its first and last pixel; a caption clear of it has air.
      if (c.kind == ControlKind::Button)
        QVERIFY2(control->rect().adjusted(3, 2, -3, -2).contains(ink),
                 qPrintable(what + " touches its frame: " + shown(ink) + " in " + shown(control->rect())));
    }
  }

 private slots:
  void initTestCase() {
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    oldFont_ = QApplication::font();
  }
  void cleanupTestCase() { QDir::setCurrent(oldCwd_); }
  void cleanup() { QApplication::setFont(oldFont_); }

  void everyCaptionIsDrawnWhole_data() {
    QTest::addColumn<QString>("style");   // the desktop's widget style
    QTest::addColumn<QString>("family");  // the desktop's font; empty for Qt's own
    for (const QString style : {"Fusion", "Windows"}) {
      QTest::addRow("%s, the desktop's usual font", qPrintable(style)) << style << QString();
      QTest::addRow("%s, a wide serif font", qPrintable(style)) << style << QStringLiteral("DejaVu Serif");
      QTest::addRow("%s, a condensed font", qPrintable(style)) << style << QStringLiteral("DejaVu Sans Condensed");
      QTest::addRow("%s, a fixed-pitch desktop font", qPrintable(style)) << style << QStringLiteral("DejaVu Sans Mono");
    }
  }

  void everyCaptionIsDrawnWhole() {
    QFETCH(QString, style);
    QFETCH(QString, family);
    QApplication::setStyle(style);
    if (!family.isEmpty()) {
      if (!QFontDatabase::families().contains(family)) QSKIP(qPrintable(family + " is not installed"));
      QApplication::setFont(QFont(family));
    }
    FakeShell shell;
    TfMain w(shell);
    everyCaptionFits(w);
    if (QTest::currentTestFailed()) return;
    // enabled, as along the road, the captions are drawn otherwise
    for (QPushButton* b : w.findChildren<QPushButton*>()) b->setEnabled(true);
    everyCaptionFits(w);
    if (QTest::currentTestFailed()) return;
    // the status line of a window that works in a folder of its own, deep down
    std::string folder = "/home/surveyor";
    for (int i = 0; i < 12; ++i) folder += "/Объект_" + std::to_string(i);
    w.showStatus(koordel::model::msg::workFolder(folder + "/Koordel"));
    everyCaptionFits(w);
  }
};

QTEST_MAIN(CaptionTest)
#include "captions_qtest.moc"
