// The play states of the media player control, passed with its OnPlayStateChange.
#pragma once

enum class TWMPPlayState {
  Undefined = 0,
  Stopped = 1,
  Playing = 3,
  Buffering = 6,
  MediaEnded = 8,
  Transitioning = 9,
  Reconnecting = 11,
};
