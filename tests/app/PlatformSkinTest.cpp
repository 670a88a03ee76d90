/*
 * Checks the text of the two skins' style sheets first, then the effect of one of them on a real
 * button. The text checks need no application object. The widget check makes its own QApplication
 * before the button, because Qt widgets cannot exist without one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QString>

#include "platform/skin/PlatformSkin.h"

namespace {

// At namespace scope because QApplication keeps references to argc and argv, which must stay valid
// as long as it lives.
int argc = 1;
char arg0[] = "platform_skin_test";
char* argv[] = {arg0, nullptr};

}  // namespace

TEST(PlatformSkin, EachSkinIsADistinctStyleSheetThatStylesTheControlsInUse) {
  const QString vista = platform::SkinStyleSheet(platform::Skin::Vista);
  const QString xp = platform::SkinStyleSheet(platform::Skin::WinXPBlue);
  EXPECT_NE(vista, xp);
  for (const QString& sheet : {vista, xp}) {
    for (const char* selector : {"QTreeView", "QPushButton", "QLineEdit", "QScrollBar"}) {
      EXPECT_TRUE(sheet.contains(QLatin1String(selector))) << selector;
    }
  }
  EXPECT_TRUE(vista.contains(QLatin1String("QTabBar::tab")));
  EXPECT_TRUE(vista.contains(QLatin1String("QSlider::handle")));
}

TEST(PlatformSkin, ApplySkinGivesTheWidgetItsSheetAndTheSheetParses) {
  QApplication app(argc, argv);
  QPushButton button("Leave Your Feedback");
  platform::ApplySkin(&button, platform::Skin::WinXPBlue);
  EXPECT_EQ(button.styleSheet(), platform::SkinStyleSheet(platform::Skin::WinXPBlue));
  // The button is never shown, so polishing is forced here; otherwise its palette would not yet
  // carry the sheet's colours.
  button.ensurePolished();
  // A sheet that Qt cannot parse leaves the default palette; ours sets the text colour.
  EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor("#0c2150"));
}
