#include "app/ImageButton.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr QSize kImageSize(72, 30);

enum class Face { Normal, Hover, Pressed };

QString GlyphWord(TImageButton::Glyph glyph) {
  return glyph == TImageButton::Glyph::Play ? QStringLiteral("Play") : QStringLiteral("Stop");
}

// Drawn at the screen's pixel density, so that a scaled screen shows the image sharp rather than
// 1x pixels blown up.
QPixmap DrawFace(TImageButton::Glyph glyph, Face face, qreal pixel_ratio) {
  QPixmap image(kImageSize * pixel_ratio);
  image.setDevicePixelRatio(pixel_ratio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF body = QRectF(QPointF(0, 0), kImageSize).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient fill(body.topLeft(), body.bottomLeft());
  switch (face) {
    case Face::Normal:
      fill.setStops({{0, QColor(252, 253, 255)},
                     {0.48, QColor(228, 234, 243)},
                     {0.52, QColor(211, 221, 234)},
                     {1, QColor(231, 237, 245)}});
      break;
    case Face::Hover:
      fill.setStops({{0, QColor(243, 250, 255)},
                     {0.48, QColor(214, 238, 253)},
                     {0.52, QColor(183, 223, 250)},
                     {1, QColor(214, 238, 253)}});
      break;
    case Face::Pressed:
      fill.setStops({{0, QColor(184, 214, 238)}, {1, QColor(150, 196, 232)}});
      break;
  }
  painter.setPen(QPen(face == Face::Normal ? QColor(122, 142, 168) : QColor(52, 112, 168), 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(body, 6, 6);

  // The glyph sits in a small round badge on the left, the word beside it.
  const QPointF centre(18, kImageSize.height() / 2.0 + (face == Face::Pressed ? 1 : 0));
  const QColor accent = glyph == TImageButton::Glyph::Play ? QColor(38, 150, 62) : QColor(196, 52, 44);
  QRadialGradient badge(centre - QPointF(2, 3), 12);
  badge.setColorAt(0, accent.lighter(150));
  badge.setColorAt(1, accent);
  painter.setPen(QPen(accent.darker(140), 1));
  painter.setBrush(badge);
  painter.drawEllipse(centre, 10, 10);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  if (glyph == TImageButton::Glyph::Play) {
    QPainterPath triangle;
    triangle.moveTo(centre + QPointF(-3.5, -5.5));
    triangle.lineTo(centre + QPointF(5.5, 0));
    triangle.lineTo(centre + QPointF(-3.5, 5.5));
    triangle.closeSubpath();
    painter.drawPath(triangle);
  } else {
    painter.drawRoundedRect(QRectF(centre - QPointF(4.5, 4.5), QSizeF(9, 9)), 1.5, 1.5);
  }

  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(30, 48, 72));
  painter.drawText(QRectF(32, 0, kImageSize.width() - 36, kImageSize.height())
                       .translated(0, face == Face::Pressed ? 1 : 0),
                   Qt::AlignVCenter | Qt::AlignLeft, GlyphWord(glyph));
  return image;
}

}  // namespace

TImageButton::TImageButton(Glyph glyph, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
  setFixedSize(kImageSize);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(GlyphWord(glyph));
}

QSize TImageButton::sizeHint() const { return kImageSize; }

const QPixmap& TImageButton::CurrentImage() {
  // The window may have moved to a screen of another density since the faces were drawn.
  const qreal ratio = devicePixelRatioF();
  if (ratio != drawn_ratio_) {
    normal_ = DrawFace(glyph_, Face::Normal, ratio);
    hover_ = DrawFace(glyph_, Face::Hover, ratio);
    pressed_ = DrawFace(glyph_, Face::Pressed, ratio);
    drawn_ratio_ = ratio;
  }
  return isDown() ? pressed_ : hovered_ ? hover_ : normal_;
}

void TImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, CurrentImage());
  // The skin's focus colour, dotted inside the rounded edge so that the picture stays whole.
  if (hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(44, 95, 210), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
  }
}

void TImageButton::keyPressEvent(QKeyEvent* event) {
  // A button without a dialog around it has no default to take Enter: the focused one takes it.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void TImageButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TImageButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}
