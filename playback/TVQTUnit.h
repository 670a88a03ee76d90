// TVQT: owns the trailer player page in the browser control: a blank black page at first, the
// player page for URL on Play, the stop script on Stop, and a 300 ms status poll.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TWebBrowser;
class THTMLDocument;
class THTMLWindow;

class TVQT {
 public:
  TWebBrowser* Browser = nullptr;  // not owned
  std::string URL;
  std::function<void()> OnStatusChange;
  std::string Status;

  void SetBrowser(TWebBrowser* browser);
  // Shows the blank page and starts polling; the timer is owned by the browser's window.
  void Init();
  void Play();
  void Stop();
  void PollStatus();

 private:
  // The browser's current document and its script window, taken anew by Init and Play.
  THTMLDocument* Document = nullptr;
  THTMLWindow* Window = nullptr;

  // Expires with this driver, so that the poll timer, which lives on in the window, stops calling
  // a driver that is gone. A copy gets a token of its own.
  struct Liveness {
    std::shared_ptr<bool> token = std::make_shared<bool>(true);
    Liveness() = default;
    Liveness(const Liveness&) : Liveness() {}
    Liveness& operator=(const Liveness&) { return *this; }
  };
  Liveness alive_;
};
