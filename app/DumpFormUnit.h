// TDumpForm: the skin holder window, never shown. It holds the two skins that the other windows
// name: spSkinData1 ("vista.skn") for frames and most controls, spSkinDataXP ("WinXPBlue.skn").
#pragma once

#include <QString>
#include <QWidget>

class TDumpForm : public QWidget {
 public:
  explicit TDumpForm(QWidget* parent = nullptr);

  QString spSkinData1;
  QString spSkinDataXP;
};
