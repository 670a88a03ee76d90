/*
 * Builds a caption bar above a content widget and folds the panel down to the bar and back. The
 * button and outside callers both go through SetRolledUp, which keeps the height, the arrow and
 * the texts in step with rolled_up_ and then emits the signal.
 */
#include "app/RollUpPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kCaptionHeight = 20;
}

TRollUpPanel::TRollUpPanel(const QString& caption, QWidget* parent)
    : QFrame(parent), content_(new QWidget(this)), roll_button_(new QToolButton(this)) {
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("RollUpCaption"));
  bar->setFixedHeight(kCaptionHeight);
  bar->setProperty("skinRole", QStringLiteral("caption"));
  auto* title = new QLabel(caption, bar);
  title->setObjectName(QStringLiteral("RollUpTitle"));
  roll_button_->setArrowType(Qt::UpArrow);
  roll_button_->setAutoRaise(true);
  roll_button_->setFixedSize(18, 16);
  roll_button_->setToolTip(tr("Roll up"));
  roll_button_->setAccessibleName(tr("Roll up"));
  auto* bar_layout = new QHBoxLayout(bar);
  bar_layout->setContentsMargins(6, 0, 2, 0);
  bar_layout->addWidget(title, 1);
  bar_layout->addWidget(roll_button_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(content_, 1);
  connect(roll_button_, &QToolButton::clicked, this, [this] { SetRolledUp(!rolled_up_); });
}

void TRollUpPanel::SetRolledUp(bool rolled_up) {
  // Rolling up twice would otherwise store the rolled-up height, 22, as the one to return to.
  if (rolled_up == rolled_up_) {
    return;
  }
  rolled_up_ = rolled_up;
  if (rolled_up) {
    // Read before the height is fixed below; afterwards the full height is lost.
    expanded_height_ = height();
    content_->hide();
    setFixedHeight(kCaptionHeight + 2);
  } else {
    content_->show();
    // setFixedHeight set both the minimum and the maximum to 22, so both are lifted before resize,
    // which would otherwise be held to 22.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    resize(width(), expanded_height_);
  }
  roll_button_->setArrowType(rolled_up ? Qt::DownArrow : Qt::UpArrow);
  const QString action = rolled_up ? tr("Roll down") : tr("Roll up");
  roll_button_->setToolTip(action);
  roll_button_->setAccessibleName(action);
  emit RollStateChanged(rolled_up);
}
