#include "app/RollUpPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kCaptionHeight = 20;
}

TRollUpPanel::TRollUpPanel(const QString& caption, QWidget* parent)
    : QFrame(parent), content_(new QWidget(this)), rollButton_(new QToolButton(this)) {
  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("RollUpCaption"));
  bar->setFixedHeight(kCaptionHeight);
  bar->setProperty("skinRole", QStringLiteral("caption"));
  auto* title = new QLabel(caption, bar);
  title->setObjectName(QStringLiteral("RollUpTitle"));
  rollButton_->setArrowType(Qt::UpArrow);
  rollButton_->setAutoRaise(true);
  rollButton_->setFixedSize(18, 16);
  rollButton_->setToolTip(tr("Roll up"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(6, 0, 2, 0);
  barLayout->addWidget(title, 1);
  barLayout->addWidget(rollButton_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar);
  layout->addWidget(content_, 1);
  connect(rollButton_, &QToolButton::clicked, this, [this] { SetRolledUp(!rolledUp_); });
}

void TRollUpPanel::SetRolledUp(bool rolledUp) {
  if (rolledUp == rolledUp_) {
    return;
  }
  rolledUp_ = rolledUp;
  if (rolledUp) {
    expandedHeight_ = height();
    content_->hide();
    setFixedHeight(kCaptionHeight + 2);
  } else {
    content_->show();
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    resize(width(), expandedHeight_);
  }
  rollButton_->setArrowType(rolledUp ? Qt::DownArrow : Qt::UpArrow);
  rollButton_->setToolTip(rolledUp ? tr("Roll down") : tr("Roll up"));
  emit RollStateChanged(rolledUp);
}
