// A button drawn from three images of its own: normal, under the mouse, and pressed. It takes
// focus like any button, shows it with a frame of its own, and is pressed by Space or Enter; its
// accessible name is the word on its picture.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

class TImageButton : public QAbstractButton {
 public:
  enum class Glyph { Play, Stop };

  TImageButton(Glyph glyph, QWidget* parent);
  QSize sizeHint() const override;
  // The face shown now (normal, under the mouse or pressed), drawn for the screen's pixel density.
  const QPixmap& CurrentImage();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Glyph glyph_;
  qreal drawn_ratio_ = 0;  // the pixel density the faces were drawn for; 0 before the first paint
  QPixmap normal_;
  QPixmap hover_;
  QPixmap pressed_;
  bool hovered_ = false;
};
