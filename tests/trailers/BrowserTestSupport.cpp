#include "tests/trailers/BrowserTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <thread>

#include "platform/browser/TWebBrowser.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/WaitUntil.h"

namespace trailers_test {

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  return awc_test::WaitUntil(done, std::chrono::milliseconds(timeout_ms), [] { Pause(10); });
}

void Pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool WaitForPage(THTMLWindow& window) {
  return WaitUntil([&] {
    try {
      window.Member("document");
      return true;
    } catch (const EBrowserError&) {
      return false;
    }
  });
}

std::optional<std::string> Evaluate(THTMLWindow& window, const std::string& expression) {
  static int request = 0;
  const std::string tag = std::to_string(++request) + "|";
  if (!WaitForPage(window)) return std::nullopt;
  window.execScript("window.__awcTestAnswer='" + tag + "'+String(" + expression + ");", "javascript");
  std::string answer;
  const bool answered = WaitUntil([&] {
    try {
      answer = window.Member("__awcTestAnswer");
      return answer.starts_with(tag);
    } catch (const EBrowserError&) {
      return false;
    }
  });
  if (!answered) return std::nullopt;
  return answer.substr(tag.size());
}

std::optional<std::string> PageSource(THTMLWindow& window) {
  // A written page is loaded from a data address that holds its bytes percent-encoded.
  const std::optional<std::string> address = Evaluate(window, "document.URL");
  if (!address) return std::nullopt;
  const std::size_t comma = address->find(',');
  if (comma == std::string::npos) return std::nullopt;
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(address->substr(comma + 1))).toStdString();
}

struct TrailerServer::Impl {
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

TrailerServer::TrailerServer() : impl_(std::make_unique<Impl>()) {
  impl_->server.set_mount_point("/", TRAILER_MEDIA_DIR);
  impl_->server.Get("/garbage.mp4", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(4096, 'x'), "video/mp4");
  });
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  impl_->thread = awc_test::ListenInBackground(impl_->server);
}

TrailerServer::~TrailerServer() {
  impl_->server.stop();
  impl_->thread.join();
}

std::string TrailerServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

}  // namespace trailers_test

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
