// The browser engine as the control sees it: the engine runs in a process of its own
// (awc-browser-engine), started here on a private channel, so that this program never loads Qt
// WebEngine or its OpenGL stack. Calls are forwarded in order; script answers arrive on the main
// thread from the event loop. On X11 the engine's view window is embedded in View(). Wayland lets
// no program embed another's window: there the engine draws on no screen and sends the view's
// pictures, which View() shows while it is shown. On a platform without a screen View() stays a
// black placeholder.
#pragma once

#include <QCborMap>
#include <QPointer>
#include <QProcess>
#include <QRegion>
#include <map>
#include <memory>
#include <optional>

#include "platform/browser/BrowserChannel.h"
#include "platform/browser/BrowserEngine.h"

class QLabel;
class QWindow;

namespace platform {

// Where the engine's program is: beside the running program (an installed layout), else where
// the build put it. Throws std::runtime_error, naming the places tried, when it is in neither.
QString BrowserEngineProgramPath();

class BrowserProcessEngine final : public BrowserEngine, private QObject {
 public:
  // Starts program with the view a child of parent. Throws std::runtime_error when it cannot.
  BrowserProcessEngine(QWidget* parent, const QString& program);
  // Ends the engine's process: closes the channel, waits a moment for it to end, then kills it.
  ~BrowserProcessEngine() override;

  QWidget* View() override { return view_; }
  void NumberNextDocuments(int number) override;
  void Navigate(const QUrl& url) override;
  void Reload() override;
  void SetContent(const QByteArray& content, const QString& mime_type) override;
  void RunScript(const QString& code, ScriptDone done) override;
  void SetPageValue(const QString& name, const QString& json_value) override;

  // Shows only the part visible of the view (in its own coordinates); an empty region shows all.
  void ClipView(const QRegion& visible);
  // Why the engine stopped, once it has.
  const std::optional<QString>& Stopped() const { return stopped_; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Send(const QCborMap& message);
  void SendCall(const QCborMap& message);
  void Handle(const QCborMap& message);
  void Embed(quint64 window_id);
  void ChannelClosed();
  void Stop(const QString& reason);
  void SendViewSize();
  void ShowFrame(const QCborMap& message);

  QPointer<QWidget> view_;
  QProcess process_;
  std::unique_ptr<BrowserChannel> channel_;
  QPointer<QWindow> embedded_;
  QPointer<QWidget> container_;
  QRegion clip_;
  bool embeds_;
  QLabel* frames_ = nullptr;  // the engine's pictures where the view is not embedded; owned by view_
  std::map<qint64, ScriptDone> pending_;
  qint64 request_count_ = 0;
  std::optional<QString> stopped_;
};

}  // namespace platform
