// What assistive technology is told of the windows beyond what the toolkit tells by itself: labels
// that are links, windows of no class of their own, and the cells of a list whose text changes.
#pragma once

#include <chrono>

class QLabel;
class QTreeWidget;

// Gives plain-widget windows the role Window and marked labels (MakeLink) the role Link. Called
// before the first window is made, so that no window has been described otherwise before.
void InstallWindowAccessibles();

// Makes a label a link for the keyboard and for assistive technology: Tab reaches it, its role is
// Link and its name the visible text given. A label that opens its links itself follows its link on
// Enter too; for any other the owner follows it.
void MakeLink(QLabel* label, const char* name);

// Tells assistive technology that the text of one cell changed, so that a screen reader reads it
// out as it comes; nothing when no assistive technology listens.
void AnnounceCell(QTreeWidget* list, int row, int column);

// How often a text that counts up (a buffering percentage) is announced: at most once in an
// interval, the first at once.
class TAnnounceThrottle {
 public:
  static constexpr std::chrono::milliseconds kInterval{1000};

  // True when a text shown at now is to be announced.
  bool Due(std::chrono::steady_clock::time_point now);

 private:
  std::chrono::steady_clock::time_point last_{};
  bool announced_ = false;
};
