// TMediaPlayerOldVersionDialogForm: tells the user that TV needs a newer media player library and
// where to get it. Shown modally by Play on the TV tab while the player is not supported.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;

class TMediaPlayerOldVersionDialogForm : public QDialog {
  Q_OBJECT
 public:
  // Where users get the player library the media control runs on.
  static const QString kDownloadAddress;

  explicit TMediaPlayerOldVersionDialogForm(QWidget* parent = nullptr);

  QTextEdit* spSkinRichEdit1;
  QLabel* spSkinLinkLabel1;
  QPushButton* spSkinButton1;

  void spSkinButton1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
