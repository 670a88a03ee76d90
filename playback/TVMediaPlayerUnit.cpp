/*
 * Hands the channel's URL to the media player control and starts or stops it, doing nothing when
 * the control's version is below 9.
 */
#include "playback/TVMediaPlayerUnit.h"

#include "core/TVCommonUnit.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"

int TVMediaPlayer::MajorVersionOf(const std::string& version_info) {
  const std::int32_t point = TVCommon::StrPos(version_info, ".");
  // Positions count from 1: in "10.0" the point is at 3, so two characters are taken and the
  // result is 10.
  if (point <= 1) return 0;
  return TVCommon::ToInt(TVCommon::SubStr(version_info, 0, point - 1));
}

void TVMediaPlayer::Init(TWindowsMediaPlayer* player) { Player = player; }

void TVMediaPlayer::JudgeVersion() {
  if (version_judged_) return;
  version_judged_ = true;
  MajorVersion = MajorVersionOf(Player->versionInfo().toStdString());
  Supported = MajorVersion >= 9;
}

void TVMediaPlayer::Play() {
  JudgeVersion();
  if (!Supported) return;
  Player->setURL(QString::fromStdString(URL));
  Player->controls()->play();
}

void TVMediaPlayer::Stop() {
  JudgeVersion();
  if (!Supported) return;
  Player->controls()->stop();
}
