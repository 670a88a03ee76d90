// The browser engine's side of the channel, in the engine's own process: runs each call that the
// program's control sends on the engine made here, and sends back script answers and the view's
// native window for the control to embed. The application quits when the channel closes.
#pragma once

#include <QCborMap>
#include <QImage>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/browser/BrowserChannel.h"
#include "platform/browser/BrowserEngine.h"

namespace platform {

class BrowserEngineHost {
 public:
  using EngineMaker = std::function<std::unique_ptr<BrowserEngine>()>;

  // make_engine runs at once; when it throws, the program is told why and Serving() is false.
  BrowserEngineHost(int channel_fd, const EngineMaker& make_engine);
  BrowserEngineHost(const BrowserEngineHost&) = delete;
  BrowserEngineHost& operator=(const BrowserEngineHost&) = delete;

  bool Serving() const { return engine_ != nullptr; }

 private:
  void Handle(const QCborMap& message);
  void OfferView();
  void SendFrame();

  BrowserChannel channel_;
  std::unique_ptr<BrowserEngine> engine_;
  // While the program shows pictures of a view it cannot embed: the pace and the last one sent.
  QTimer frame_timer_;
  QImage last_frame_;
};

}  // namespace platform
