/*
 * Records what the status row would show through two handlers on the control's signals; they hold
 * the row and the player by address, so both must stay in place while the control can signal.
 */
#include "tests/mediaplayer/TVStatusRow.h"

#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "playback/TVMediaPlayerUnit.h"

TVStatusRow::TVStatusRow(TWindowsMediaPlayer& control, TVMediaPlayer& player) {
  QObject::connect(&control, &TWindowsMediaPlayer::OnPlayStateChange,
                   [this, &control](int) { entries << control.status(); });
  QObject::connect(&control, &TWindowsMediaPlayer::OnError, [this, &control, &player] {
    if (control.Error()->errorCount() <= 0) return;
    // Copied before Stop, so the text does not depend on what stopping does to the queue.
    const QString description = control.Error()->Item(0).errorDescription;
    entries << QStringLiteral("Stopped");  // StopButtonClick's own caption
    player.Stop();
    entries << description;
  });
}
