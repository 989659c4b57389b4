/*
 * Loads an SVG file and shows it in a top-level window that draws it anew at the window's size on
 * each paint. showScheme() checks the drawing before it makes the view, which then owns the
 * drawing and deletes itself on close. Without KOORDEL_UI_SVG, showScheme() just returns null.
 */
#include "ui/SchemeView.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "model/messages.h"

#ifdef KOORDEL_UI_SVG
#include <QPainter>
#include <QSvgRenderer>
#endif

namespace koordel::ui {

#ifdef KOORDEL_UI_SVG

namespace {

// The drawing as large as the window allows, in the middle, its proportions kept.
class SchemeView : public QWidget {
 public:
  SchemeView(QWidget* parent, QSvgRenderer* drawing) : QWidget(parent, Qt::Window), drawing_(drawing) {
    drawing_->setParent(this);
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The default size must not be empty, which showScheme() has checked. A 200 x 100 drawing in a
    // 400 x 400 window becomes 400 x 200 and starts at y = (400 - 200) / 2 = 100.
    const QSizeF size = QSizeF(drawing_->defaultSize()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing_->render(&painter, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
  }

 private:
  QSvgRenderer* drawing_;
};

}  // namespace

QWidget* showScheme(QWidget* parent, const QString& file) {
  auto* drawing = new QSvgRenderer(file);
  if (!drawing->isValid() || drawing->defaultSize().isEmpty()) {
    // No view owns the renderer yet, so it is deleted here.
    delete drawing;
    return nullptr;
  }
  auto* view = new SchemeView(parent, drawing);
  view->setObjectName(QStringLiteral("SchemeView"));
  const QString title = QString::fromUtf8(model::msg::kSchemeWindowTitle) + QFileInfo(file).fileName();
  view->setWindowTitle(title);
  view->setAccessibleName(title);
  // An A4 sheet in most of the screen's height.
  QSize size = drawing->defaultSize();
  // The drawing is fitted into eight tenths of the free screen area each way: 210 x 297 in 1000 x
  // 1000 becomes 565 x 800. Without a screen its default size stands.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.scaled(screen->availableGeometry().size() * 8 / 10, Qt::KeepAspectRatio);
  view->resize(size);
  view->show();
  return view;
}

#else

QWidget* showScheme(QWidget*, const QString&) { return nullptr; }

#endif

}  // namespace koordel::ui
