#include "platform/browser/WebEngineBrowserEngine.h"

#include <QColor>
#include <QFile>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>
#include <stdexcept>

namespace platform {
namespace {

const QString kQuickTimeScriptName = QStringLiteral("awc-quicktime-object");
const QString kDocumentNumberScriptName = QStringLiteral("awc-document-number");

QString ReadQuickTimeObjectScript() {
  QFile file(QStringLiteral(":/awc/browser/QuickTimeObject.js"));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("The browser's page script is missing");
  return QString::fromUtf8(file.readAll());
}

// Injected when a document is created, in the page's own world, so that it runs before the page's
// inline scripts and what it defines is visible to them.
QWebEngineScript DocumentCreationScript(const QString& name, const QString& source) {
  QWebEngineScript script;
  script.setName(name);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(source);
  return script;
}

// A name as a JavaScript string literal.
QString QuotedName(const QString& name) {
  QString quoted = name;
  quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

class WebEngineBrowserEngine final : public BrowserEngine {
 public:
  explicit WebEngineBrowserEngine(QWidget* parent)
      // A profile without a storage name keeps nothing on disk: no cache, cookies or history
      // outlive the program.
      : profile_(std::make_unique<QWebEngineProfile>()),
        page_(new QWebEnginePage(profile_.get())),
        view_(new QWebEngineView(parent)) {
    page_->setBackgroundColor(Qt::black);
    page_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    page_->scripts().insert(DocumentCreationScript(kQuickTimeScriptName, ReadQuickTimeObjectScript()));
    view_->setPage(page_);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
  }

  // The page goes before its profile, as Qt WebEngine requires.
  ~WebEngineBrowserEngine() override {
    delete view_.data();
    delete page_.data();
  }

  WebEngineBrowserEngine(const WebEngineBrowserEngine&) = delete;
  WebEngineBrowserEngine& operator=(const WebEngineBrowserEngine&) = delete;

  QWidget* View() override { return view_; }

  void NumberNextDocuments(int number) override {
    QWebEngineScriptCollection& scripts = page_->scripts();
    for (const QWebEngineScript& old : scripts.find(kDocumentNumberScriptName)) scripts.remove(old);
    scripts.insert(DocumentCreationScript(
        kDocumentNumberScriptName,
        QStringLiteral("Object.defineProperty(window,'__awcDocument',{value:%1});").arg(number)));
  }

  void SetPageValue(const QString& name, const QString& json_value) override {
    const QString scriptName = QStringLiteral("awc-value-") + name;
    const QString assignment = QStringLiteral("window[%1]=%2;").arg(QuotedName(name), json_value);
    QWebEngineScriptCollection& scripts = page_->scripts();
    for (const QWebEngineScript& old : scripts.find(scriptName)) scripts.remove(old);
    scripts.insert(DocumentCreationScript(scriptName, assignment));
    page_->runJavaScript(assignment + QStringLiteral("window.dispatchEvent(new Event('awcsettings'));"),
                         QWebEngineScript::MainWorld);
  }

  void Navigate(const QUrl& url) override { page_->setUrl(url); }

  void Reload() override { page_->triggerAction(QWebEnginePage::Reload); }

  void SetContent(const QByteArray& content, const QString& mime_type) override {
    page_->setContent(content, mime_type);
  }

  void RunScript(const QString& code, ScriptDone done) override {
    // Runs on the main thread when the page answers, and also (with no value) while the page is
    // being destroyed.
    page_->runJavaScript(code, QWebEngineScript::MainWorld, [done = std::move(done)](const QVariant& value) {
      done(value.typeId() == QMetaType::QString ? value.toString() : QString());
    });
  }

 private:
  std::unique_ptr<QWebEngineProfile> profile_;
  QPointer<QWebEnginePage> page_;
  QPointer<QWebEngineView> view_;
};

}  // namespace

std::unique_ptr<BrowserEngine> MakeWebEngineBrowserEngine(QWidget* parent) {
  return std::make_unique<WebEngineBrowserEngine>(parent);
}

}  // namespace platform
