#include "ui/FileNameEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "road/controls.h"

namespace koordel::ui {

TFileNameEdit::TFileNameEdit(QWidget* parent, QString filter, std::function<QString(const QString&)> choose)
    : QWidget(parent), edit_(new QLineEdit(this)), browse_(new QToolButton(this)), filter_(std::move(filter)),
      choose_(std::move(choose)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(edit_);
  row->addWidget(browse_);
  browse_->setText(QStringLiteral("..."));
  browse_->setFixedWidth(road::kBrowseButtonWidth);
  browse_->setFocusPolicy(Qt::NoFocus);
  setFocusProxy(edit_);
  connect(edit_, &QLineEdit::textChanged, this, &TFileNameEdit::textChanged);
  connect(browse_, &QToolButton::clicked, this, &TFileNameEdit::browse);
}

QString TFileNameEdit::Text() const { return edit_->text(); }

void TFileNameEdit::setText(const QString& text) { edit_->setText(text); }

void TFileNameEdit::giveFocus() { edit_->setFocus(Qt::OtherFocusReason); }

void TFileNameEdit::browse() {
  const QString chosen = choose_(filter_);
  if (!chosen.isEmpty()) setText(chosen);
}

}  // namespace koordel::ui
