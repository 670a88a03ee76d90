// A panel with a 20-pixel caption bar whose button rolls the panel's content up and down.
#pragma once

#include <QFrame>

class QToolButton;
class QLabel;

class TRollUpPanel : public QFrame {
  Q_OBJECT
 public:
  TRollUpPanel(const QString& caption, QWidget* parent);

  QWidget* Content() const { return content_; }
  void SetRolledUp(bool rolled_up);

 signals:
  // Main thread, after the content has been hidden or shown again.
  void RollStateChanged(bool rolled_up);

 private:
  QWidget* content_;
  QToolButton* roll_button_;
  bool rolled_up_ = false;
  int expanded_height_ = 0;
};
