// TLogForm: the hidden log window; it keeps the entry played last and the start-up seconds.
#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

class TLogForm : public QWidget {
 public:
  explicit TLogForm(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1;
  QLineEdit* Edit1;
};
