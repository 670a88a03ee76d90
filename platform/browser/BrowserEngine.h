// The seam between the browser control and the web engine behind it. The control drives an engine
// in a process of its own (BrowserProcessEngine), which serves these same calls there over Qt
// WebEngine (BrowserEngineHost, WebEngineBrowserEngine).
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

  // The widget that shows the page.
  virtual QWidget* View() = 0;
  // Every document created from now on carries number as window.__awcDocument, so that answers
  // from a document that has since been replaced can be told apart.
  virtual void NumberNextDocuments(int number) = 0;
  // Navigate, Reload and SetContent throw std::runtime_error, saying why, when the engine cannot
  // run (its process could not start, or has ended).
  virtual void Navigate(const QUrl& url) = 0;
  virtual void Reload() = 0;
  virtual void SetContent(const QByteArray& content, const QString& mime_type) = 0;
  virtual void RunScript(const QString& code, ScriptDone done) = 0;
  // The document shown and every document created from now on have window[name] = json_value; the
  // one shown is then sent an "awcsettings" event on its window.
  virtual void SetPageValue(const QString& name, const QString& json_value) = 0;
};

}  // namespace platform
