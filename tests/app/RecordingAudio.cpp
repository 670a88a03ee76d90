/*
 * Holds one process-wide record, made on the first call and shared by reference.
 */
#include "tests/app/RecordingAudio.h"

apptest::AudioCalls& apptest::RecordedAudio() {
  static AudioCalls calls;
  return calls;
}
