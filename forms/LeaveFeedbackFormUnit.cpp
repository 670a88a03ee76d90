#include "forms/LeaveFeedbackFormUnit.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <string>
#include <vector>

#include "core/TVArrUnit3.h"
#include "data/TVSerializeUnit.h"
#include "data/TVTransferUnit.h"
#include "data/initUnit.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "platform/skin/DialogBorder.h"
#include "platform/skin/PlatformSkin.h"

TLeaveFeedbackForm* LeaveFeedbackForm = nullptr;

namespace {

// Texts leave the window as UTF-8 bytes, the form the rest of the program keeps its texts in.
std::string Bytes(const QString& text) { return text.toStdString(); }

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top) {
  widget->setObjectName(name);
  widget->move(left, top);
  return widget;
}

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* label = Place(new QLabel(caption, parent), name, left, top);
  label->adjustSize();
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int left, int top, int width) {
  auto* button = Place(new QPushButton(caption, parent), name, left, top, width, 27);
  // Enter in a field types into it rather than pressing a button.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TLeaveFeedbackForm::TLeaveFeedbackForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("LeaveFeedbackForm");
  setWindowTitle("Leave Feedback");
  setFixedSize(391, 257);

  Bevel1 = Place(new QFrame(this), "Bevel1", 8, 8, 369, 200);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  spSkinStdLabel1 = Label(this, "spSkinStdLabel1", "Your Name :", 19, 20);
  YourNameEdit = Place(new QLineEdit(this), "YourNameEdit", 95, 18, 242, 18);
  spSkinStdLabel2 = Label(this, "spSkinStdLabel2", "Your Email :", 19, 51);
  YourEmailEdit = Place(new QLineEdit(this), "YourEmailEdit", 94, 47, 243, 18);
  spSkinStdLabel3 = Label(this, "spSkinStdLabel3", "Comment :", 19, 81);
  CommentMemo = Place(new QPlainTextEdit(this), "CommentMemo", 94, 79, 243, 119);
  CommentMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the comment for the buttons, as it leaves the one-line fields.
  CommentMemo->setTabChangesFocus(true);
  spSkinButton1 = Button(this, "spSkinButton1", "Send Feedback", 103, 217, 104);
  spSkinButton2 = Button(this, "spSkinButton2", "Cancel", 219, 217, 94);

  // The names a screen reader reads for the fields, from the captions beside them.
  YourNameEdit->setAccessibleName("Your Name");
  YourEmailEdit->setAccessibleName("Your Email");
  CommentMemo->setAccessibleName("Comment");

  // The frame wears the first skin, the labels, fields and buttons the second.
  platform::ApplySkin(this, platform::Skin::Vista);
  for (QWidget* control :
       std::initializer_list<QWidget*>{spSkinStdLabel1, YourNameEdit, spSkinStdLabel2, YourEmailEdit,
                                       spSkinStdLabel3, CommentMemo, spSkinButton1, spSkinButton2}) {
    platform::ApplySkin(control, platform::Skin::WinXPBlue);
  }
  // The skin's field padding leaves an 18-pixel field less height than its text needs, which
  // cuts the descenders ("guest" reads "quest").
  for (QLineEdit* field : {YourNameEdit, YourEmailEdit}) {
    field->setStyleSheet(field->styleSheet() + "QLineEdit { padding-top: 0px; padding-bottom: 0px; }");
  }
  // The skin's button padding leaves "Send Feedback" no room in its fixed 104 pixels.
  for (QPushButton* button : {spSkinButton1, spSkinButton2}) {
    button->setStyleSheet(button->styleSheet() +
                          "QPushButton { padding: 2px 2px; } QPushButton:hover { padding: 1px 1px; }");
  }

  // Main thread, on a click: the send runs first, then the window closes with OK.
  connect(spSkinButton1, &QPushButton::clicked, this, [this] {
    setResult(QDialog::Accepted);
    spSkinButton1Click();
    done(QDialog::Accepted);
  });
  // Main thread, on a click.
  connect(spSkinButton2, &QPushButton::clicked, this, [this] { spSkinButton2Click(); });
}

void TLeaveFeedbackForm::spSkinButton1Click() {
  TVArr3 message;
  message.AddValue("name", Bytes(YourNameEdit->text()));
  message.AddValue("email", Bytes(YourEmailEdit->text()));
  message.AddValue("comment", Bytes(CommentMemo->toPlainText().replace('\n', "\r\n")));
  message.AddValue("ver", Settings().GetValue("ver"));

  TVTransfer transfer;
  const std::vector<std::string> fields{"comment=" + TVSerialize().Serialize(message, "a")};
  std::string reply;  // not read: the service's answer changes nothing here
  transfer.Post(Settings().GetValue("scriptPath") + "comment.php", fields, reply);
  platform::ShowMessage("Message sent, Thank You For Feedback!");
}

void TLeaveFeedbackForm::spSkinButton2Click() { reject(); }

void TLeaveFeedbackForm::keyPressEvent(QKeyEvent* event) {
  // The buttons are no default buttons, so that Enter in a field sends nothing; on a button it
  // presses that button.
  auto* button = qobject_cast<QPushButton*>(focusWidget());
  if (button != nullptr && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    button->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TLeaveFeedbackForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt's flags for a title bar alone leave the window manager drawing every border button.
  platform::UseDialogBorder(this);
  if (QScreen* shown = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(shown->availableGeometry().center());
    move(frame.topLeft());
  }
}
