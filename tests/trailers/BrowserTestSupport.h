// What the browser tests share: waiting on the event loop, reading the page through the control's
// own surface, and a real HTTP server on 127.0.0.1 that serves the test trailers.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser/TWebBrowser.h"

namespace trailers_test {

// Runs the event loop until done() holds or timeout_ms pass; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 15000);
// Lets the event loop run for ms.
void Pause(int ms);

// Waits until the page shown has answered the control once (scripts may run from then on).
bool WaitForPage(THTMLWindow& window);
// The text form of expression, evaluated in the page shown; nullopt when the page never answered.
std::optional<std::string> Evaluate(THTMLWindow& window, const std::string& expression);
// The bytes that the engine received as the page's source.
std::optional<std::string> PageSource(THTMLWindow& window);

// The browser engine processes (awc-browser-engine) that parent started.
std::vector<pid_t> BrowserEngineProcesses(pid_t parent);
// Whether process pid has ended (a process ended but not yet reaped counts as ended).
bool IsGone(pid_t pid);

// A window with a browser control that fills it.
class BrowserWindowTest : public testing::Test {
 protected:
  BrowserWindowTest();
  // Shows html as the control's page; returns the page's script window.
  THTMLWindow& ShowPage(const std::string& html);

  QWidget window;
  TWebBrowser* browser = nullptr;
};

// Serves the generated trailers and "/garbage.mp4" (text sent as video/mp4) until destroyed.
class TrailerServer {
 public:
  TrailerServer();
  ~TrailerServer();
  TrailerServer(const TrailerServer&) = delete;
  TrailerServer& operator=(const TrailerServer&) = delete;

  std::string Url(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace trailers_test
