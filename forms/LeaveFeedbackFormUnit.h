// TLeaveFeedbackForm: the feedback window. The user writes a name, an e-mail address and a comment;
// "Send Feedback" posts them with the program version to the service's comment.php.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TLeaveFeedbackForm : public QDialog {
 public:
  explicit TLeaveFeedbackForm(QWidget* parent = nullptr);

  // "Send Feedback": posts the message, thanks the user; the window then closes with Accepted.
  void spSkinButton1Click();
  // "Cancel": closes the window with Rejected, sending nothing.
  void spSkinButton2Click();

  QFrame* Bevel1;
  QLabel* spSkinStdLabel1;
  QLineEdit* YourNameEdit;
  QLabel* spSkinStdLabel2;
  QLineEdit* YourEmailEdit;
  QLabel* spSkinStdLabel3;
  QPlainTextEdit* CommentMemo;
  QPushButton* spSkinButton1;
  QPushButton* spSkinButton2;

 protected:
  // Every opening is centred on the screen, whatever the owner window's place.
  void showEvent(QShowEvent* event) override;
  // Enter presses the focused button; in a field it stays the field's.
  void keyPressEvent(QKeyEvent* event) override;
};

// The window created once at start-up.
extern TLeaveFeedbackForm* LeaveFeedbackForm;
