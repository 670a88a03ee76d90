// The web browser control: a widget that shows one page at a time and offers the page's object
// model the program drives, by the names it uses: Navigate, Refresh, Document with write and
// parentWindow, and the window's execScript and global names. The browser engine runs in a process
// of its own, started the first time the control navigates (and again after it has ended). Every page gets
// our script that lets an OBJECT of the QuickTime class play its "src" parameter (Stop, GetPluginStatus,
// setUrl) over an HTML5 video element.
//
// The engine answers scripts asynchronously. Reading a global name therefore returns the value that
// the page gave for the previous read or script, and asks again; a value not known yet, or a name
// the page does not define, throws EBrowserError. Everything here runs on the main thread.
#pragma once

#include <QRect>
#include <QRegion>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <string>

class TWebBrowser;

class EBrowserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The script window of the page shown.
class THTMLWindow {
 public:
  // Runs code in the page; language is "javascript" (or "jscript"). Throws EBrowserError for
  // another language, or while the page shown has not answered yet. The code's own errors stay in
  // the page.
  void execScript(const std::string& code, const std::string& language);
  // The text form of the page's global name (String(window[name])).
  std::string Member(const std::string& name);
  std::string QT() { return Member("QT"); }
  std::string QTstatus() { return Member("QTstatus"); }

 private:
  friend class THTMLDocument;
  explicit THTMLWindow(TWebBrowser& browser) : browser_(browser) {}
  TWebBrowser& browser_;
};

// The document shown.
class THTMLDocument {
 public:
  // Replaces the page with html, a whole page as bytes (UTF-8 when valid, else Windows-1252).
  // Throws EBrowserError when the engine cannot be loaded.
  void write(const std::string& html);
  THTMLWindow& parentWindow() { return window_; }

 private:
  friend class TWebBrowser;
  explicit THTMLDocument(TWebBrowser& browser) : browser_(browser), window_(browser) {}
  TWebBrowser& browser_;
  THTMLWindow window_;
};

class TWebBrowser : public QWidget {
 public:
  explicit TWebBrowser(QWidget* parent = nullptr);
  ~TWebBrowser() override;

  // Shows the page at url; the first call starts the engine. Navigate, Refresh and write throw
  // EBrowserError when the engine cannot start or has ended; the next call starts it again.
  void Navigate(const std::string& url);
  // Loads the page shown again, as a fresh document. EBrowserError before the first Navigate.
  void Refresh();
  // The document shown; EBrowserError before the first Navigate.
  THTMLDocument& Document();
  // Places the control at position within its parent and shows only the part inside clip (in the
  // parent's coordinates).
  void SetObjectRects(const QRect& position, const QRect& clip);
  // The share of the pages' movie sound that reaches the output, 0 to 100 (100 at first), as the
  // program's output volume sets it; pages shown later keep it.
  void SetMediaVolume(int percent);
  int MediaVolume() const { return media_volume_; }
  // Seconds a QuickTime object's movie may go without progress before its status reads
  // "Error: 2", a network error (20 at first); pages shown later keep it.
  void SetStallTimeout(int seconds);

 private:
  friend class THTMLDocument;
  friend class THTMLWindow;
  struct Impl;

  Impl& Engine();
  template <typename Call>
  void CallEngine(Call call);
  void Write(const std::string& html);
  void ExecScript(const std::string& code, const std::string& language);
  std::string Member(const std::string& name);

  void ApplyPageSettings();

  std::unique_ptr<Impl> impl_;
  THTMLDocument document_;
  bool navigated_ = false;
  QRegion visible_;  // the part shown, in this widget's coordinates; empty for all of it
  int media_volume_ = 100;
  int stall_seconds_ = 20;
};
