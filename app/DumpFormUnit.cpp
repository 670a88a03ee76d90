/*
 * Fills both style sheets at construction; Qt::Window keeps the form a separate window even with a
 * parent.
 */
#include "app/DumpFormUnit.h"

#include "platform/skin/PlatformSkin.h"

TDumpForm::TDumpForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      spSkinData1(platform::SkinStyleSheet(platform::Skin::Vista)),
      spSkinDataXP(platform::SkinStyleSheet(platform::Skin::WinXPBlue)) {
  setWindowTitle(QStringLiteral("DumpForm"));
}
