// The feedback window on real widgets: what "Send Feedback" stores in the real service, the thank-you
// message (read from the message sink), the service being down, and Cancel.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "data/initUnit.h"
#include "forms/LeaveFeedbackFormUnit.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "tests/service/InProcessService.h"

namespace {

using awc::service::StoredFeedback;
using awc::service::testing::InProcessService;
using Messages = std::vector<std::string>;

const std::string kThanks = "Message sent, Thank You For Feedback!";

// Widgets need a living QApplication, so one is built before the first test's SetUp and destroyed
// after the last test's TearDown.
class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  // QApplication keeps referring to argc and argv for its whole life, so both are members,
  // declared ahead of app_ to outlive it.
  int argc_ = 1;
  char name_[16] = "forms_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
// Registration happens during static initialization, before the tests run; googletest takes
// ownership of the object and deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtApplication);

// Copies the rows in the order ForEach visits them; the tests read back() as the row stored last.
std::vector<StoredFeedback> Rows(InProcessService& service) {
  std::vector<StoredFeedback> rows;
  service.Store().ForEach([&rows](const StoredFeedback& row) { rows.push_back(row); });
  return rows;
}

class LeaveFeedbackFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setting outlives a single test, and tests point it at a service that is gone when they
    // end, so the old value is kept for TearDown.
    savedScriptPath_ = Settings().GetValue("scriptPath");
    platform::SetMessageSink(
        [this](platform::MessageBoxKind, const std::string& text) { shown_.push_back(text); });
    form_ = std::make_unique<TLeaveFeedbackForm>();
  }
  void TearDown() override {
    // The form goes first, while the sink is still in place; the sink captures this fixture and
    // must be cleared before the fixture is destroyed.
    form_.reset();
    platform::SetMessageSink({});
    Settings().SetValue("scriptPath", savedScriptPath_);
  }

  void Type(const QString& name, const QString& email, const QString& comment) {
    form_->YourNameEdit->setText(name);
    form_->YourEmailEdit->setText(email);
    form_->CommentMemo->setPlainText(comment);
  }

  // Opens the window modally, as the main window does, and presses button once it shows.
  int ExecAndPress(QPushButton* button) {
    // exec() blocks in its own event loop, so the click has to be queued before it; the zero timer
    // fires once that loop runs. With button as context, the click is dropped if the button is
    // destroyed first.
    QTimer::singleShot(0, button, [button] { button->click(); });
    return form_->exec();
  }

  std::unique_ptr<TLeaveFeedbackForm> form_;
  Messages shown_;
  std::string savedScriptPath_;
};

TEST_F(LeaveFeedbackFormTest, SendStoresExactlyWhatWasTypedThenThanksAndCloses) {
  struct Case {
    QString name, email, comment;
    std::string storedName, storedEmail, storedComment;
  };
  // The cases cover characters that have a meaning in form encoding and must come back literally,
  // a line break typed as \n but stored as \r\n, text outside ASCII as UTF-8 bytes, and a form
  // left wholly empty, which is still stored.
  const Case cases[] = {
      {"guest", "", "Hi", "guest", "", "Hi"},
      {"a;b&c=d%20", "x@y.example", "line one\nline two", "a;b&c=d%20", "x@y.example",
       "line one\r\nline two"},
      {QString::fromUtf8("J\xc3\xbcrgen \xc3\x86r\xc3\xb8"), QString::fromUtf8("\xc3\xbc@example.org"),
       QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xe4\xb8\x96\xe7\x95\x8c"),
       "J\xc3\xbcrgen \xc3\x86r\xc3\xb8", "\xc3\xbc@example.org",
       "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xe4\xb8\x96\xe7\x95\x8c"},
      {"", "", "", "", "", ""},
  };
  // One service and one form serve all the cases, so rows pile up: the newest is checked in each
  // round, and the final count of four shows that no send stored twice.
  InProcessService service;
  Settings().SetValue("scriptPath", service.ScriptPath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedName);
    shown_.clear();
    Type(c.name, c.email, c.comment);
    EXPECT_EQ(ExecAndPress(form_->spSkinButton1), QDialog::Accepted);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(shown_, Messages{kThanks});
    auto rows = Rows(service);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().message.name, c.storedName);
    EXPECT_EQ(rows.back().message.email, c.storedEmail);
    EXPECT_EQ(rows.back().message.comment, c.storedComment);
    EXPECT_EQ(rows.back().message.ver, "1.102");
  }
  EXPECT_EQ(Rows(service).size(), std::size(cases));
}

// By keys alone: Tab goes from field to field and on to the buttons; Enter in a field sends
// nothing, Enter on "Send Feedback" sends.
TEST_F(LeaveFeedbackFormTest, TheKeyboardFillsTheFieldsAndEnterOnSendSends) {
  InProcessService service;
  Settings().SetValue("scriptPath", service.ScriptPath());
  QTimer::singleShot(0, form_.get(), [this] {
    const auto type = [](const QString& keys) { QTest::keyClicks(QApplication::focusWidget(), keys); };
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    // A step that fails closes the window, so that exec returns.
    form_->activateWindow();
    // Until the window is active there may be no focus widget, and the key helpers above would
    // then be handed a null pointer.
    if (!QTest::qWaitForWindowActive(form_.get())) {
      ADD_FAILURE() << "the window never became active";
      form_->reject();
      return;
    }
    form_->YourNameEdit->setFocus();
    type("guest");
    // Had this Enter sent the form, the stored row would hold "guest" with an empty email, and the
    // checks after exec would fail.
    press(Qt::Key_Return);
    press(Qt::Key_Tab);
    type("g@example.org");
    press(Qt::Key_Tab);
    type("Hi");
    // Tab must leave the multi-line comment instead of being typed into it; otherwise focus would
    // stay there and the comment would become "Hi" plus a tab.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form_->spSkinButton1);
    press(Qt::Key_Return);
    if (form_->isVisible()) {
      ADD_FAILURE() << "Enter on Send Feedback left the window open";
      form_->reject();
    }
  });
  EXPECT_EQ(form_->exec(), QDialog::Accepted);
  EXPECT_EQ(shown_, Messages{kThanks});
  const auto rows = Rows(service);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows.front().message.name, "guest");
  EXPECT_EQ(rows.front().message.email, "g@example.org");
  EXPECT_EQ(rows.front().message.comment, "Hi");
}

TEST_F(LeaveFeedbackFormTest, ThanksAndClosesEvenWhenTheServiceIsDown) {
  // The path comes from a real service that is destroyed at the end of the block, so it is well
  // formed but nothing answers there any more.
  std::string unreachable;
  {
    InProcessService gone;
    unreachable = gone.ScriptPath();
  }
  Settings().SetValue("scriptPath", unreachable);
  Type("guest", "", "Hi");
  EXPECT_EQ(ExecAndPress(form_->spSkinButton1), QDialog::Accepted);
  EXPECT_EQ(shown_, Messages{kThanks});
}

TEST_F(LeaveFeedbackFormTest, CancelSendsNothingAndKeepsTheTextsForTheNextOpening) {
  InProcessService service;
  Settings().SetValue("scriptPath", service.ScriptPath());
  Type("guest", "g@example.org", "draft");
  EXPECT_EQ(ExecAndPress(form_->spSkinButton2), QDialog::Rejected);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(service.Store().Count(), 0);
  // The same form object is shown again, so this checks that rejecting the dialog leaves its
  // fields alone.
  form_->show();
  EXPECT_EQ(form_->YourNameEdit->text(), "guest");
  EXPECT_EQ(form_->YourEmailEdit->text(), "g@example.org");
  EXPECT_EQ(form_->CommentMemo->toPlainText(), "draft");
}

TEST_F(LeaveFeedbackFormTest, OpensAsAFixedDialogCaptionedLeaveFeedback) {
  form_->show();
  EXPECT_EQ(form_->windowTitle(), "Leave Feedback");
  EXPECT_EQ(form_->size(), QSize(391, 257));
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
  EXPECT_EQ(form_->spSkinButton1->text(), "Send Feedback");
  EXPECT_EQ(form_->spSkinButton2->text(), "Cancel");
  EXPECT_FALSE(form_->windowFlags() & Qt::WindowCloseButtonHint);
  QRect screen = form_->screen()->availableGeometry();
  // The distance adds the horizontal and vertical offsets, so being one pixel off in both
  // directions, as rounding can cause, still passes.
  EXPECT_LE((form_->frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

// The Motif hints the window manager reads for the window's frame, empty when there are none.
std::vector<std::uint32_t> MotifHints(QWidget* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return {};
  // This is Qt's own connection, and X handles the requests of one connection in order, so the
  // property is read after the changes Qt has already sent.
  xcb_connection_t* connection = x11->connection();
  const char name[] = "_MOTIF_WM_HINTS";
  // The 1 asks for the atom only if it already exists, so looking it up creates nothing on the
  // server. Replies are malloc'ed by xcb and belong to the caller, hence the free calls below.
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr);
  if (!atom) return {};
  xcb_get_property_reply_t* property =
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 0, static_cast<xcb_window_t>(window->winId()),
                                              atom->atom, atom->atom, 0, 5),
                             nullptr);
  std::free(atom);
  std::vector<std::uint32_t> hints;
  // The reply is null on an error, and its format is 0 when the window lacks the property; both
  // cases leave the list empty.
  if (property && property->format == 32) {
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
    // The length is in bytes: five 32-bit values give 20, and 20 / 4 is 5.
    hints.assign(values, values + xcb_get_property_value_length(property) / 4);
  }
  std::free(property);
  return hints;
}

TEST_F(LeaveFeedbackFormTest, FrameHasADialogBorderWithoutBorderButtons) {
  // Without X11, MotifHints returns an empty list and the size check below would fail, so the skip
  // comes first.
  if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) GTEST_SKIP() << "not on X11";
  // Shown twice: the second showing must not bring the buttons back.
  for (int showing = 0; showing < 2; ++showing) {
    form_->show();
    const std::vector<std::uint32_t> hints = MotifHints(form_.get());
    ASSERT_EQ(hints.size(), 5u);
    // The five values begin with flags, functions and decorations. The "all" bit turns the meaning
    // of the others round, into a list of what to leave out, so it has to be clear: decorations of
    // 8 + 2 (title and border) pass, 8 + 1 would not.
    const std::uint32_t hintsDecorations = 1u << 1, decorationTitle = 1u << 3, decorationMenu = 1u << 4,
                        decorationMinimize = 1u << 5, decorationMaximize = 1u << 6, decorationAll = 1u;
    EXPECT_TRUE(hints[0] & hintsDecorations) << "no decorations named: the window manager draws all buttons";
    EXPECT_TRUE(hints[2] & decorationTitle);
    EXPECT_EQ(hints[2] & (decorationAll | decorationMenu | decorationMinimize | decorationMaximize), 0u);
    const std::uint32_t functionMinimize = 1u << 3, functionMaximize = 1u << 4, functionAll = 1u;
    EXPECT_EQ(hints[1] & (functionAll | functionMinimize | functionMaximize), 0u);
    form_->hide();
  }
}

}  // namespace

namespace {

// Rows of the image holding dark (text) pixels; the fields' borders and background are light.
int InkRows(const QImage& image) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Gray runs from 0 for black to 255 for white; one pixel under 96 is enough, and the break
      // keeps a row from being counted twice.
      if (qGray(image.pixel(x, y)) < 96) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

TEST_F(LeaveFeedbackFormTest, OneLineFieldsShowTheWholeHeightOfTheirText) {
  // A capital together with descenders and an underscore reaches both high and low, so a cut at
  // the top or the bottom loses rows.
  const QString text = QStringLiteral("Agjpqy_");
  form_->show();
  for (QLineEdit* field : {form_->YourNameEdit, form_->YourEmailEdit}) {
    SCOPED_TRACE(field->objectName().toStdString());
    EXPECT_EQ(field->height(), 18);
    field->setText(text);
    // A blinking text cursor would add dark rows of its own, so the focus is taken away before the
    // field is grabbed.
    field->setCursorPosition(0);
    field->clearFocus();
    // The reference is the same text in the same font on a canvas with ample room above and below
    // the baseline at 40, so nothing is clipped.
    QImage free(200, 60, QImage::Format_RGB32);
    free.fill(Qt::white);
    {
      // The block ends the painter before the image is read.
      QPainter painter(&free);
      painter.setFont(field->font());
      painter.setPen(Qt::black);
      painter.drawText(4, 40, text);
    }
    const int wholeText = InkRows(free);
    // Guards against an empty comparison: if no text were drawn at all, 0 rows would equal 0 rows
    // and the test would pass.
    ASSERT_GT(wholeText, 8);
    EXPECT_EQ(InkRows(field->grab().toImage()), wholeText) << "the field cuts its text";
  }
}

}  // namespace
