#include "playback/TVQTUnit.h"

#include <QObject>
#include <QTimer>
#include <stdexcept>

#include "platform/browser/TWebBrowser.h"

namespace {

// Where the player page sends a browser that lacks the QuickTime control: its installation
// cabinet (the OBJECT's codebase) and the download page (the EMBED's pluginspage).
const char kQuickTimeCabinet[] = "https://www.apple.com/qtactivex/qtplugin.cab";
const char kQuickTimeDownloadPage[] = "https://www.apple.com/quicktime/download/";

const char kStopScript[] = "try{QTstop();}catch(e){}";
const char kGetStatusScript[] = "try{QTgetStatus()}catch(e){};";
const char kScriptLanguage[] = "javascript";
constexpr int kPollIntervalMs = 300;

std::string BlankPage() {
  return std::string(
             R"(<HTML><BODY bgcolor=black topmargin=0 rightmargin=0 leftmargin=0 marginheight=0 marginwidth=0 style="overflow-y:hidden;border:none">)") +
         "</BODY>" + "<script language=javascript>" + R"(QTstatus="stopped")" + "</script>" + "</HTML>";
}

// The address goes into an attribute value: these four are all that could end the value or start
// markup there.
std::string EscapeAttribute(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string PlayerPage(const std::string& url) {
  return std::string(
             R"(<HTML><BODY bgcolor=black topmargin=0 leftmargin=0 marginheight=0 marginwidth=0 style="overflow-y:hidden;border:none">)") +
         R"(<OBJECT id="QT" classid="clsid:02BF25D5-8C17-4B23-BC80-D3488ABDDC6B" width="100%" height="100%" codebase=")" +
         kQuickTimeCabinet + R"(">)" + R"(<param name="bgcolor" value="black">)" +
         R"(<param name="src" value=")" + EscapeAttribute(url) + R"(">)" +
         R"(<param name="autoplay" value="true">)" + R"(<param name="controller" value="false">)" +
         R"(<param name="loop" value="true">)" + R"(<param name="kioskmode" value="true">)" +
         R"(<EMBED enablejavascript="true" src="" width="XX" height="YY" autoplay="true" controller="false" loop="true" pluginspage=")" +
         kQuickTimeDownloadPage + R"("></EMBED>)" + "</OBJECT>" + "<script language=javascript>" +
         R"(QTstatus="stopped";)" + "function setUrl(url){try{QT.setUrl(url);}catch(e){}}" +
         "function QTstop(u){try{QT.Stop();}catch(e){}}" +
         "function QTgetStatus(){try{QTstatus=QT.GetPluginStatus();}catch(e){}}" + "</script>" +
         "</BODY></HTML>";
}

}  // namespace

void TVQT::SetBrowser(TWebBrowser* browser) { Browser = browser; }

void TVQT::Init() {
  if (!Browser) throw std::logic_error("TVQT::Init needs a browser");
  Browser->Navigate("about:blank");
  Document = &Browser->Document();
  Window = &Document->parentWindow();
  Document->write(BlankPage());
  // The timer belongs to the browser's window and ticks until that window goes; it stops calling
  // once the browser is gone, and removes itself once this driver is gone.
  auto* timer = new QTimer(Browser->window());
  timer->setInterval(kPollIntervalMs);
  // Runs on the main thread, from the event loop.
  QObject::connect(timer, &QTimer::timeout, Browser, [this, alive = std::weak_ptr<bool>(alive_.token), timer] {
    if (alive.expired()) {
      timer->deleteLater();
      return;
    }
    PollStatus();
  });
  timer->start();
}

void TVQT::Play() {
  if (!Browser) throw std::logic_error("TVQT::Play needs a browser");
  Browser->Refresh();
  Document = &Browser->Document();
  Window = &Document->parentWindow();
  Document->write(PlayerPage(URL));
}

void TVQT::Stop() {
  if (!Window) return;
  // Errors are expected here (no player on the page, no answer yet) and mean there is nothing to stop.
  try {
    if (!Window->QT().empty()) Window->execScript(kStopScript, kScriptLanguage);
  } catch (const std::exception&) {
  }
}

void TVQT::PollStatus() {
  if (!OnStatusChange || !Window) return;
  // Any error ends the tick silently: on the blank page there is no QT, and the page answers late.
  // This also keeps a failing status sink from escaping into the event loop.
  try {
    if (Window->QT().empty()) {
      Status = Window->QTstatus();
      return;
    }
    Window->execScript(kGetStatusScript, kScriptLanguage);
    if (Window->QTstatus() == Status) return;
    Status = Window->QTstatus();
    OnStatusChange();
  } catch (const std::exception&) {
  }
}
