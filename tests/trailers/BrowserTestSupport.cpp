/*
 * Drives a browser control from a test and observes it from outside. The page answers
 * asynchronously, so the waits go through WaitUntil, which keeps the Qt event loop turning between
 * checks. Evaluate builds on that by running a script and polling for its tagged answer, and
 * PageSource builds on Evaluate. The process helpers read /proc to find engines and tell whether
 * they ended. The trailer server listens on a thread of its own, and main doubles as the small
 * program that one test starts and kills.
 */
#include "tests/trailers/BrowserTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/browser/TWebBrowser.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/WaitUntil.h"

namespace trailers_test {

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  // The step between two checks is Pause and not a plain sleep: a blocked thread would deliver no
  // Qt events, and the awaited answer could not arrive.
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
      // The value is of no interest. Member throws EBrowserError while the page cannot answer, so
      // returning at all is the signal.
      window.Member("document");
      return true;
    } catch (const EBrowserError&) {
      return false;
    }
  });
}

std::optional<std::string> Evaluate(THTMLWindow& window, const std::string& expression) {
  static int request = 0;
  // Each call gets its own tag, so an answer left by an earlier call is not taken for this one.
  // The third call waits for text that starts with "3|" and, for "3|first", returns "first".
  const std::string tag = std::to_string(++request) + "|";
  if (!WaitForPage(window)) return std::nullopt;
  // String() makes even undefined a readable text. An expression that throws in the page stores
  // nothing, so the wait runs out and the caller gets nullopt.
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
  // The header of a data address ends at its first comma: "data:text/html,%3Cp%3E" yields "<p>".
  // An address without a comma, such as about:blank, gives nullopt.
  const std::size_t comma = address->find(',');
  if (comma == std::string::npos) return std::nullopt;
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(address->substr(comma + 1))).toStdString();
}

namespace {

// The fields of /proc/PID/stat after the command: state, then parent.
struct ProcessStat {
  std::string command;
  char state = '?';
  pid_t parent = 0;
};

std::optional<ProcessStat> ReadStat(const QString& pid) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const std::string text = file.readAll().toStdString();
  // A command may itself hold blanks and parentheses, so it runs from the first "(" to the last
  // ")". From "12 (a) b) S 7" come the command "a) b", the state S and the parent 7.
  const std::size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  ProcessStat stat;
  stat.command = text.substr(open + 1, close - open - 1);
  int parent = 0;
  if (std::sscanf(text.c_str() + close + 1, " %c %d", &stat.state, &parent) != 2) return std::nullopt;
  stat.parent = parent;
  return stat;
}

}  // namespace

std::vector<pid_t> BrowserEngineProcesses(pid_t parent) {
  std::vector<pid_t> found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    // Entries such as /proc/self are not processes by number.
    if (!number) continue;
    // A process can end between the listing and this read; it is then skipped. The comparison
    // below asks whether the full name starts with the reported command, since the kernel reports
    // just "awc-browser-eng".
    const std::optional<ProcessStat> stat = ReadStat(entry);
    // The kernel keeps the first 15 bytes of a command's name.
    if (stat && stat->parent == parent && stat->state != 'Z' &&
        std::string("awc-browser-engine").starts_with(stat->command)) {
      found.push_back(pid);
    }
  }
  return found;
}

bool IsGone(pid_t pid) {
  const std::optional<ProcessStat> stat = ReadStat(QString::number(pid));
  return !stat || stat->state == 'Z' || stat->state == 'X';
}

BrowserWindowTest::BrowserWindowTest() {
  window.resize(400, 300);
  browser = new TWebBrowser(&window);
  browser->setGeometry(0, 0, 400, 300);
  window.show();
}

THTMLWindow& BrowserWindowTest::ShowPage(const std::string& html) {
  browser->Navigate("about:blank");
  browser->Document().write(html);
  return browser->Document().parentWindow();
}

// The program that BrowserProcessEngineTest kills: shows a page, says which engine serves it, then
// waits to be killed.
int ShowAPageUntilKilled() {
  QWidget window;
  auto* browser = new TWebBrowser(&window);
  window.show();
  browser->Navigate("about:blank");
  browser->Document().write("<p>until killed</p>");
  if (!WaitForPage(browser->Document().parentWindow())) return 1;
  const std::vector<pid_t> engines = BrowserEngineProcesses(getpid());
  // With no engine or several, the line printed below could not name the one that serves this
  // page.
  if (engines.size() != 1) return 1;
  std::printf("engine %d\n", static_cast<int>(engines.front()));
  // Output to a pipe is buffered, and a killed process does not flush it. Without this the waiting
  // test would never read the line.
  std::fflush(stdout);
  return QApplication::exec();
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
  // Binding comes before the thread starts, so the port is known to Url as soon as the constructor
  // returns.
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  impl_->thread = awc_test::ListenInBackground(impl_->server);
}

TrailerServer::~TrailerServer() {
  // The thread ends when listening stops, so stop must come before join or the destructor would
  // wait forever.
  impl_->server.stop();
  impl_->thread.join();
}

std::string TrailerServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

}  // namespace trailers_test

int main(int argc, char** argv) {
  // Both paths below create widgets, which need the application object first.
  QApplication app(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "--show-a-page-until-killed") == 0) {
    return trailers_test::ShowAPageUntilKilled();
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
