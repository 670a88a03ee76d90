// A button drawn from three images of its own: normal, under the mouse, and pressed.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class TImageButton : public QAbstractButton {
 public:
  enum class Glyph { Play, Stop };

  TImageButton(Glyph glyph, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap normal_;
  QPixmap hover_;
  QPixmap pressed_;
  bool hovered_ = false;
};
