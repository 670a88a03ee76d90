/*
 * Runs a separate probe program and keeps what it prints as the version text. Start launches the
 * first executable candidate without waiting for it, and Answer collects the result once and
 * stores it. Collect calls Start itself, so an earlier Start merely gives the probe a head start.
 * Failures are reported on standard error and give the text for a core that did not start.
 */
#include "platform/mediaplayer/MediaPlayerVersionCheck.h"

#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <utility>

#include "platform/mediaplayer/MediaPlayerVersion.h"

namespace {

// Bounds the wait for a killed probe to end, so that neither the destructor nor Collect hangs on
// it.
constexpr int kEndWaitMs = 1000;

QString NoCore() { return MediaPlayerVersionInfo(false, 0); }

void Report(const QString& reason) {
  std::fprintf(stderr, "media player: no version: %s\n", reason.toLocal8Bit().constData());
}

}  // namespace

MediaPlayerVersionCheck::MediaPlayerVersionCheck(std::vector<std::string> probe_candidates,
                                                 std::vector<std::string> module_candidates)
    : probe_candidates_(std::move(probe_candidates)), module_candidates_(std::move(module_candidates)) {
  // Its reasons for a failure are the program's to show.
  probe_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

MediaPlayerVersionCheck::~MediaPlayerVersionCheck() {
  if (probe_.state() == QProcess::NotRunning) return;
  probe_.kill();
  probe_.waitForFinished(kEndWaitMs);
}

void MediaPlayerVersionCheck::Start() {
  if (started_) return;
  // Set before the search, so a search that finds nothing is not repeated either.
  started_ = true;
  for (const std::string& candidate : probe_candidates_) {
    const QString path = QString::fromStdString(candidate);
    if (!QFileInfo(path).isExecutable()) continue;
    QStringList arguments;
    for (const std::string& module : module_candidates_) arguments << QString::fromStdString(module);
    probe_path_ = path;
    probe_.start(path, arguments, QIODevice::ReadOnly);
    return;
  }
}

QString MediaPlayerVersionCheck::Answer(int wait_ms) {
  // Failures are stored as well, so wait_ms matters only in the first call.
  if (!answer_) answer_ = Collect(wait_ms);
  return *answer_;
}

QString MediaPlayerVersionCheck::Collect(int wait_ms) {
  Start();
  if (probe_path_.isEmpty()) {
    QStringList places;
    for (const std::string& candidate : probe_candidates_) places << QString::fromStdString(candidate);
    Report(QStringLiteral("no probe program at ") + places.join(QStringLiteral(", ")));
    return NoCore();
  }
  // waitForFinished also returns false when the probe has already ended or never started; the
  // state tells those cases from a real time-out.
  if (!probe_.waitForFinished(wait_ms) && probe_.state() != QProcess::NotRunning) {
    probe_.kill();
    probe_.waitForFinished(kEndWaitMs);
    Report(QStringLiteral("%1 gave no answer within %2 ms").arg(probe_path_).arg(wait_ms));
    return NoCore();
  }
  const QString answer = QString::fromUtf8(probe_.readAllStandardOutput()).trimmed();
  if (probe_.error() == QProcess::FailedToStart || probe_.exitStatus() != QProcess::NormalExit ||
      probe_.exitCode() != 0 || answer.isEmpty()) {
    Report(probe_path_ + QStringLiteral(" failed"));
    return NoCore();
  }
  return answer;
}
