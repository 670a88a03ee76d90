/*
 * Builds a fixed-size window in which the memo takes the height that the one-line edit leaves,
 * both holding their own names as text at first.
 */
#include "app/LogFormUnit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TLogForm::TLogForm(QWidget* parent)
    : QWidget(parent, Qt::Window), Memo1(new QPlainTextEdit(this)), Edit1(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("LogForm"));
  setFixedSize(472, 110);
  Memo1->setPlainText(QStringLiteral("Memo1"));
  Edit1->setText(QStringLiteral("Edit1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(Memo1, 1);
  layout->addWidget(Edit1);
}
