/*
 * Builds a small warning dialog from a read-only text box, a label that acts as a link, and a
 * Close button. The constructor lays everything out at fixed pixel positions and then applies the
 * skins. The label has no click signal of its own, so the dialog watches its events and opens the
 * address from there. Each time the dialog is shown, it centres itself on the primary screen.
 */
#include "playback/MediaPlayerOldVersionDialogFormUnit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include "platform/links/LinkOpener.h"
#include "platform/skin/PlatformSkin.h"

namespace {

// Arial whose character cell (ascent plus descent) is 14 pixels high: 12 pixels to the em, as in
// the main window's controls. Its two lines of text fit the rich text box that way.
QFont ArialOfHeight14() {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  return font;
}

}  // namespace

// Serves as both the label's text and the link opened, so the two cannot differ.
const QString TMediaPlayerOldVersionDialogForm::kDownloadAddress =
    QStringLiteral("https://mpv.io/installation/");

TMediaPlayerOldVersionDialogForm::TMediaPlayerOldVersionDialogForm(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      spSkinRichEdit1(new QTextEdit(this)),
      spSkinLinkLabel1(new QLabel(this)),
      spSkinButton1(new QPushButton(QStringLiteral("Close"), this)) {
  setWindowTitle(QStringLiteral("AirwaveConsole Warning Message"));
  // No layout manages the children, so their coordinates below hold only for this size.
  setFixedSize(408, 169);

  spSkinRichEdit1->setGeometry(32, 22, 348, 64);
  spSkinRichEdit1->setFont(ArialOfHeight14());
  spSkinRichEdit1->setReadOnly(true);
  spSkinRichEdit1->setPlainText(
      QStringLiteral("To play AirwaveConsole TV channels you must install latest \n"
                     "version of Windows Media Player at the URL below:"));

  spSkinLinkLabel1->setGeometry(51, 92, 308, 14);
  QFont link_font = ArialOfHeight14();
  link_font.setUnderline(true);
  spSkinLinkLabel1->setFont(link_font);
  spSkinLinkLabel1->setText(kDownloadAddress);
  spSkinLinkLabel1->setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint the label when the mouse enters or leaves, which the hover colour set below
  // relies on.
  spSkinLinkLabel1->setAttribute(Qt::WA_Hover);
  spSkinLinkLabel1->installEventFilter(this);

  spSkinButton1->setGeometry(151, 127, 101, 32);
  connect(spSkinButton1, &QPushButton::clicked, this, &TMediaPlayerOldVersionDialogForm::spSkinButton1Click);

  platform::ApplySkin(this, platform::Skin::Vista);
  // The button names its own skin, so the dialog's does not reach it.
  platform::ApplySkin(spSkinButton1, platform::Skin::WinXPBlue);
  // Blue while the mouse is over the link; set after the skin so that it wins over the skin's
  // label colour.
  spSkinLinkLabel1->setStyleSheet(QStringLiteral("QLabel:hover { color: blue; }"));
}

void TMediaPlayerOldVersionDialogForm::spSkinButton1Click() { close(); }

void TMediaPlayerOldVersionDialogForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The frame, title bar included, is centred, since move() places the frame's corner: a 408 by
    // 169 frame in a 1920 by 1040 area at the origin goes to (756, 435).
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

bool TMediaPlayerOldVersionDialogForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == spSkinLinkLabel1 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    platform::OpenLink(kDownloadAddress.toStdString());
    // The release is consumed here; every other event takes the normal path.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
