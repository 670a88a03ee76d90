// RadioEngine: what the main window asks of its radio engine. The window holds its engine through
// this interface so that the window suites can put a recording engine in TVAudio's place (the
// audio library opens the output device once per process, and the suites make a window per
// test). Both engines implement it, so the compiler checks each against these operations.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/messages/PlatformMessages.h"

// What the station playing carries, handed over as it arrives, to record it. The calls come on
// the stream's own threads, one at a time and in the stream's order, and must return soon.
class StreamTap {
 public:
  virtual ~StreamTap() = default;
  // A response of this type begins: the one in progress when the tap is set, then each reconnect,
  // new try and HLS seam. The audio after it may start mid-frame.
  virtual void Response(const std::string& content_type) = 0;
  virtual void Audio(const char* data, std::size_t size) = 0;
  // The station's title changed here, between the audio bytes (ICY streams).
  virtual void Title(const std::string& title) = 0;
};

class RadioEngine {
 public:
  virtual ~RadioEngine() = default;

  // Receives WM_AUDIO_NOTIFY; set by the creator before Init.
  platform::HWND WindowHandle = nullptr;

  virtual void Init() = 0;
  virtual void Play(const std::string& url) = 0;
  virtual void Stop() = 0;
  virtual void SetVolume(int level) = 0;
  // Hands the station playing, its reconnects and later tries included, to tap from the response
  // in progress on, until SetTap(nullptr), Stop or another Play; returns at once.
  virtual void SetTap(std::shared_ptr<StreamTap> tap) = 0;
  // The first bytes of the response in progress, for a tap set in its middle: the header pages of
  // an Ogg stream are there.
  virtual std::string ResponseHead() = 0;
};
