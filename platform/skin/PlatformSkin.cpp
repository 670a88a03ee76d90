/*
 * Turns a skin value into a resource path, reads that style sheet as UTF-8 and sets it on a
 * widget.
 */
#include "platform/skin/PlatformSkin.h"

#include <QFile>
#include <QString>
#include <QWidget>

namespace platform {
namespace {

QString ResourcePath(Skin skin) {
  switch (skin) {
    case Skin::Vista:
      return QStringLiteral(":/skins/vista.skn");
    case Skin::WinXPBlue:
      return QStringLiteral(":/skins/WinXPBlue.skn");
  }
  return {};
}

}  // namespace

QString SkinStyleSheet(Skin skin) {
  QFile file(ResourcePath(skin));
  if (!file.open(QIODevice::ReadOnly)) {
    // An unreadable resource gives an empty sheet, so ApplySkin then clears the widget's own
    // sheet.
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

void ApplySkin(QWidget* widget, Skin skin) { widget->setStyleSheet(SkinStyleSheet(skin)); }

}  // namespace platform
