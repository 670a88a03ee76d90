// The message boxes on real widgets: what each kind shows, and that a service's text stays text.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include "app/MessageBoxes.h"

namespace {

struct ShownBox {
  bool shown = false;
  QString title;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Shows the box and reads and closes it once it is up; gives up polling after 10 s, so a box that
// never shows ends the call instead of the test waiting for it.
ShownBox ShowAndRead(platform::MessageBoxKind kind, const std::string& text) {
  ShownBox seen;
  QElapsedTimer clock;
  clock.start();
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen = {true, box->windowTitle(), box->text(), box->textFormat(), box->icon()};
      box->button(QMessageBox::Ok)->click();
    } else if (clock.elapsed() > 10000) {
      closer.stop();
    }
  });
  closer.start(20);
  ShowMessageBox(kind, text);
  return seen;
}

class MessageBoxesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "message_boxes_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("AirwaveConsole"));
  }
};

TEST_F(MessageBoxesTest, ServiceTextsAreShownAsPlainTextInEveryKindOfBox) {
  struct Case {
    platform::MessageBoxKind kind;
    const char* title;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {platform::MessageBoxKind::Plain, "AirwaveConsole", QMessageBox::Information},
      {platform::MessageBoxKind::SystemError, "Error", QMessageBox::Critical},
      {platform::MessageBoxKind::OwnedNoTitle, "", QMessageBox::Warning},
  };
  const std::string hostile =
      "<b>Update</b> <a href=\"file:///etc/passwd\">here</a> <img src=\"file:///x.png\"> &amp;";
  for (const Case& c : cases) {
    const ShownBox seen = ShowAndRead(c.kind, hostile);
    ASSERT_TRUE(seen.shown) << c.title;
    EXPECT_EQ(seen.format, Qt::PlainText) << c.title;
    EXPECT_EQ(seen.text, QString::fromStdString(hostile)) << c.title;
    EXPECT_EQ(seen.title, c.title);
    EXPECT_EQ(seen.icon, c.icon) << c.title;
  }
}

}  // namespace
