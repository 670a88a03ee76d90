/*
 * Paints the program's icon and the feedback picture with QPainter instead of loading image files.
 * Each drawing function works on a fixed grid of units and scales it to the pixel size asked for.
 * The two public functions call theirs once per size and collect the results in one QIcon.
 */
#include "app/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap DrawAppIcon(int size) {
  QPixmap image(size, size);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // All coordinates and pen widths below are in a 64 by 64 grid; at size 16 the scale is 0.25, so
  // the 4 wide pen of the waves comes out one pixel wide.
  painter.scale(size / 64.0, size / 64.0);
  QLinearGradient disc(0, 0, 0, 64);
  disc.setColorAt(0, QColor(92, 170, 240));
  disc.setColorAt(1, QColor(24, 92, 170));
  painter.setPen(QPen(QColor(16, 64, 124), 2));
  painter.setBrush(disc);
  painter.drawEllipse(QRectF(2, 2, 60, 60));
  painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  for (int ring = 0; ring < 3; ++ring) {
    const double radius = 9 + ring * 8;
    const QRectF box(32 - radius, 27 - radius, 2 * radius, 2 * radius);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: each
    // arc runs from 30 to 150 degrees, centred on the top. The radii are 9, 17 and 25 around the
    // point (32, 27).
    painter.drawArc(box, 30 * 16, 120 * 16);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(32, 27), 4.5, 4.5);
  QPainterPath mast;
  mast.moveTo(32, 30);
  mast.lineTo(41, 54);
  mast.lineTo(23, 54);
  mast.closeSubpath();
  painter.drawPath(mast);
  return image;
}

QPixmap DrawFeedbackPicture(int size) {
  QPixmap image(size, size);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 16.0, size / 16.0);
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(1, 1.5, 14, 10), 3, 3);
  // The tail starts at y 11, just inside the bubble, whose lower edge is at 11.5, so that the two
  // shapes overlap.
  bubble.moveTo(4, 11);
  bubble.lineTo(3.5, 15);
  bubble.lineTo(8, 11);
  QLinearGradient fill(0, 0, 0, 16);
  fill.setColorAt(0, QColor(255, 214, 92));
  fill.setColorAt(1, QColor(240, 160, 32));
  painter.setPen(QPen(QColor(168, 104, 8), 1));
  painter.setBrush(fill);
  // simplified() merges bubble and tail into one outline; without it the pen would draw the
  // bubble's lower edge across the tail.
  painter.drawPath(bubble.simplified());
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(120, 72, 0));
  for (int dot = 0; dot < 3; ++dot) {
    painter.drawEllipse(QPointF(4.5 + dot * 3.5, 6.5), 1.1, 1.1);
  }
  return image;
}

}  // namespace

// Each size is drawn for itself, up to the twice-scaled sizes that screens at 200 % ask of the
// tray and the window frame, so that no size is another one's pixels scaled up.
QIcon AppIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 44, 48, 64, 96, 128, 256}) {
    icon.addPixmap(DrawAppIcon(size));
  }
  return icon;
}

QIcon FeedbackPicture() {
  QIcon icon;
  // The button shows it at 16, so 20, 24 and 32 serve screens at 125 %, 150 % and 200 %.
  for (const int size : {16, 20, 24, 32}) {
    icon.addPixmap(DrawFeedbackPicture(size));
  }
  return icon;
}
