// Drives the trailer page the way the program does and prints figures as name=value lines.
//   startup SINCE_NS        time from SINCE_NS (CLOCK_REALTIME) to the window's first paint
//   startup-eager SINCE_NS  the same, with the browser engine loaded before the window shows
//   first-show              first TVQT::Init to the blank page answering, a warm rewrite of it,
//                           and the memory (PSS of this process and its children) they add
//   screenshot URL PNG      plays URL and saves the browser after two seconds of playing
// The baseline build (AWC_PROBE_WITHOUT_BROWSER) shows the same window without the browser control:
//   startup SINCE_NS           time from SINCE_NS to the window's first paint
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#ifndef AWC_PROBE_WITHOUT_BROWSER
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

#include "platform/browser/TWebBrowser.h"
#include "playback/TVQTUnit.h"
#endif

namespace {

long long RealtimeNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Quits the event loop at the window's first paint.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      QTimer::singleShot(0, qApp, &QApplication::quit);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool painted_ = false;
};

// The trailers tab's proportions: a tree beside a list above the browser's panel.
QWidget* MakeBrowserPanel(QWidget& window) {
  window.resize(608, 511);
  auto* panel = new QWidget(&window);
  panel->setGeometry(182, 180, 426, 331);
  return panel;
}

int Startup(long long since_ns, const std::function<void(QWidget* panel)>& fill) {
  QWidget window;
  fill(MakeBrowserPanel(window));
  FirstPaint first_paint;
  window.installEventFilter(&first_paint);
  window.show();
  qApp->exec();
  std::printf("startup_ms=%.1f\n", static_cast<double>(RealtimeNs() - since_ns) / 1e6);
  return 0;
}

#ifndef AWC_PROBE_WITHOUT_BROWSER

bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeout_ms) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

bool Answers(THTMLWindow& window, const std::string& name, const std::string& value) {
  try {
    return window.Member(name) == value;
  } catch (const EBrowserError&) {
    return false;
  }
}

// Proportional set size in kB of pid and all its descendants.
long PssKbOfTree(long pid) {
  long total = 0;
  QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (rollup.open(QIODevice::ReadOnly)) {
    const QRegularExpressionMatch pss =
        QRegularExpression(QStringLiteral("^Pss:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromLatin1(rollup.readAll()));
    if (pss.hasMatch()) total += pss.captured(1).toLong();
  }
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool numeric = false;
    const long child = entry.toLong(&numeric);
    if (!numeric) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1].toLong() == pid) total += PssKbOfTree(child);
  }
  return total;
}

struct Page {
  QWidget window;
  TWebBrowser* browser;
  TVQT player;
  Page() : browser(new TWebBrowser(MakeBrowserPanel(window))) {
    browser->setGeometry(0, 0, 426, 331);
    player.SetBrowser(browser);
    window.show();
  }
};

int FirstShow() {
  Page page;
  WaitUntil([] { return false; }, 300);  // let the window settle
  const long pss_before = PssKbOfTree(getpid());
  QElapsedTimer clock;
  clock.start();
  page.player.Init();
  THTMLWindow& window = page.browser->Document().parentWindow();
  if (!WaitUntil([&] { return Answers(window, "QTstatus", "stopped"); })) return 1;
  const double first_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  WaitUntil([] { return false; }, 1500);  // let the engine's processes finish starting
  const long pss_after = PssKbOfTree(getpid());

  // The warm case: the same blank page written again into the running engine.
  window.execScript("QTstatus='again'", "javascript");
  if (!WaitUntil([&] { return Answers(window, "QTstatus", "again"); })) return 1;
  clock.restart();
  page.browser->Document().write(
      R"(<HTML><BODY bgcolor=black></BODY><script language=javascript>QTstatus="stopped"</script></HTML>)");
  if (!WaitUntil([&] { return Answers(window, "QTstatus", "stopped"); })) return 1;
  const double warm_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  std::printf("first_show_ms=%.1f\nwarm_write_ms=%.1f\npss_before_kb=%ld\npss_added_kb=%ld\n", first_ms,
              warm_ms, pss_before, pss_after - pss_before);
  return 0;
}

int Screenshot(const std::string& url, const QString& png) {
  Page page;
  page.player.Init();
  page.player.OnStatusChange = [] {};
  page.player.URL = url;
  page.player.Play();
  THTMLWindow& window = page.browser->Document().parentWindow();
  if (!WaitUntil([&] { return page.player.Status == "Playable" || page.player.Status == "Complete"; }))
    return 1;
  WaitUntil([] { return false; }, 2000);
  (void)window;
  // The engine's view is a window of its own process: only the screen shows what it draws.
  const QPoint at = page.browser->mapTo(page.browser->window(), QPoint());
  return page.browser->screen()
                 ->grabWindow(page.browser->window()->winId(), at.x(), at.y(), page.browser->width(),
                              page.browser->height())
                 .save(png)
             ? 0
             : 1;
}

#endif

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool startup = mode.starts_with("startup");
  const long long since_ns = startup && argc > 2 ? std::stoll(argv[2]) : RealtimeNs();
#ifdef AWC_PROBE_WITHOUT_BROWSER
  QApplication app(argc, argv);
  if (mode == "startup") return Startup(since_ns, [](QWidget*) {});
#else
  QApplication app(argc, argv);
  if (mode == "startup") return Startup(since_ns, [](QWidget* panel) { new TWebBrowser(panel); });
  if (mode == "startup-eager") {
    return Startup(since_ns, [](QWidget* panel) { (new TWebBrowser(panel))->Navigate("about:blank"); });
  }
  if (mode == "first-show") return FirstShow();
  if (mode == "screenshot" && argc > 3) return Screenshot(argv[2], QString::fromLocal8Bit(argv[3]));
#endif
  std::fprintf(stderr,
               "usage: %s startup SINCE_NS | startup-eager SINCE_NS | first-show | screenshot URL PNG\n",
               argv[0]);
  return 2;
}
