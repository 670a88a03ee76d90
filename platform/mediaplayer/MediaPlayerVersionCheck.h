// The media player control's version, found out in a short-lived process of its own: the probe
// program loads the engine module, starts a player core and prints the control's versionInfo
// text (MediaPlayerVersion.h). The program itself never loads libmpv for the answer, and the
// probe runs beside it, so the check costs it neither memory nor time until the answer is read.
#pragma once

#include <QProcess>
#include <QString>
#include <optional>
#include <string>
#include <vector>

class MediaPlayerVersionCheck {
 public:
  // The probe is the first of probe_candidates that exists; it is given module_candidates, the
  // places of the engine module in the order the control looks for it.
  MediaPlayerVersionCheck(std::vector<std::string> probe_candidates, std::vector<std::string> module_candidates);
  // Ends a probe that is still running.
  ~MediaPlayerVersionCheck();
  MediaPlayerVersionCheck(const MediaPlayerVersionCheck&) = delete;
  MediaPlayerVersionCheck& operator=(const MediaPlayerVersionCheck&) = delete;

  // Starts the probe; later calls do nothing.
  void Start();
  // The probe's answer, waiting up to wait_ms for it (starting the probe when Start was not
  // called). "0.0.0.0" (no player core could start) when the probe is missing, fails, prints
  // nothing or gives no answer in time; the reason goes to standard error. The first answer stays.
  QString Answer(int wait_ms);

 private:
  QString Collect(int wait_ms);

  const std::vector<std::string> probe_candidates_;
  const std::vector<std::string> module_candidates_;
  QProcess probe_;
  QString probe_path_;  // the probe started; empty before, or when none was found
  bool started_ = false;
  std::optional<QString> answer_;
};
