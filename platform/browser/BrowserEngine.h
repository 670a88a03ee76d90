// The seam between the browser control and the web engine behind it. The engine lives in a module
// of its own (awc_browser_engine) that the control loads on first use; only this header is shared.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace platform {

class BrowserEngine {
 public:
  // Runs on the main thread with the script's value as text, or an empty text when the script
  // threw, returned no text, or its page went away before it answered.
  using ScriptDone = std::function<void(const QString& value)>;

  virtual ~BrowserEngine() = default;

  // The widget that shows the page; a child of the parent given at creation.
  virtual QWidget* View() = 0;
  // Every document created from now on carries number as window.__awcDocument, so that answers
  // from a document that has since been replaced can be told apart.
  virtual void NumberNextDocuments(int number) = 0;
  virtual void Navigate(const QUrl& url) = 0;
  virtual void Reload() = 0;
  virtual void SetContent(const QByteArray& content, const QString& mime_type) = 0;
  virtual void RunScript(const QString& code, ScriptDone done) = 0;
  // The document shown and every document created from now on have window[name] = json_value; the
  // one shown is then sent an "awcsettings" event on its window.
  virtual void SetPageValue(const QString& name, const QString& json_value) = 0;
};

// The module's one exported function: makes an engine whose view is a child of parent.
using CreateBrowserEngineFunction = BrowserEngine* (*)(QWidget* parent);
inline constexpr char kCreateBrowserEngineSymbol[] = "awc_create_browser_engine";

}  // namespace platform
