#include "platform/browser/TWebBrowser.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibrary>
#include <QPalette>
#include <QRegion>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/PageMemberCache.h"
#include "platform/gl/SoftwareGl.h"

namespace {

const char kEngineModuleName[] = "awc_browser_engine.so";

platform::CreateBrowserEngineFunction LoadEngineModule() {
  // Beside the program first (an installed layout), then where the build put it.
  const QString candidates[] = {QCoreApplication::applicationDirPath() + '/' + kEngineModuleName,
                                QStringLiteral(AWC_BROWSER_ENGINE_MODULE)};
  QString errors;
  for (const QString& path : candidates) {
    QLibrary module(path);
    module.setLoadHints(QLibrary::PreventUnloadHint);
    auto create = reinterpret_cast<platform::CreateBrowserEngineFunction>(
        module.resolve(platform::kCreateBrowserEngineSymbol));
    if (create) return create;
    errors += QStringLiteral("\n") + module.errorString();
  }
  throw EBrowserError(("The browser engine could not be loaded:" + errors).toStdString());
}

platform::BrowserEngine* CreateEngine(QWidget* parent) {
  // The engine's view composes through OpenGL by default. Then Qt remakes the window it shows in
  // for OpenGL composition, blacking it out for a moment, and from then on composes the whole
  // window through OpenGL, which on a software GL costs the TV picture three times its CPU.
  // There the view draws in software instead. Read when the view's scene graph starts; a choice
  // in the environment wins.
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && platform::UsesSoftwareGl()) {
    qputenv("QT_QUICK_BACKEND", "software");
  }
  // A failed load is tried again on the next call.
  static const platform::CreateBrowserEngineFunction create = LoadEngineModule();
  return create(parent);
}

// The engine reads every written page as UTF-8: a page that is not valid UTF-8 is taken as
// Windows-1252 and handed over re-encoded, so its text shows as written.
QByteArray AsUtf8(const std::string& html) {
  const QByteArrayView bytes(html.data(), static_cast<qsizetype>(html.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder converts lazily: only the conversion to QString finds out whether it fails.
  const QString as_utf8 = utf8.decode(bytes);
  if (!utf8.hasError()) return bytes.toByteArray();
  QStringDecoder windows1252("windows-1252", QStringDecoder::Flag::Stateless);
  const QString text =
      windows1252.isValid() ? QString(windows1252.decode(bytes)) : QString::fromLatin1(bytes);
  return text.toUtf8();
}

bool IsJavaScript(const std::string& language) {
  const QString name = QString::fromStdString(language).toLower();
  return name == QLatin1String("javascript") || name == QLatin1String("jscript");
}

}  // namespace

struct TWebBrowser::Impl {
  explicit Impl(TWebBrowser& owner)
      : engine(CreateEngine(&owner)),
        members([this](const QString& code, platform::BrowserEngine::ScriptDone done) {
          engine->RunScript(code, std::move(done));
        }) {}

  // Numbers the document that the next load creates, and forgets the old one's values.
  void BeginDocument() {
    ++document_count;
    engine->NumberNextDocuments(document_count);
    members.DocumentReplaced(document_count);
  }

  // Declared first so that it goes last: answers that arrive while the engine is destroyed find
  // the member cache already gone.
  std::unique_ptr<platform::BrowserEngine> engine;
  platform::PageMemberCache members;
  int document_count = 0;
};

void THTMLWindow::execScript(const std::string& code, const std::string& language) {
  browser_.ExecScript(code, language);
}

std::string THTMLWindow::Member(const std::string& name) { return browser_.Member(name); }

void THTMLDocument::write(const std::string& html) { browser_.Write(html); }

TWebBrowser::TWebBrowser(QWidget* parent) : QWidget(parent), document_(*this) {
  // Black until the first page paints, as the pages are.
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

TWebBrowser::~TWebBrowser() = default;

TWebBrowser::Impl& TWebBrowser::Engine() {
  if (!impl_) {
    impl_ = std::make_unique<Impl>(*this);
    layout()->addWidget(impl_->engine->View());
    ApplyPageSettings();
  }
  return *impl_;
}

void TWebBrowser::SetMediaVolume(int percent) {
  media_volume_ = std::clamp(percent, 0, 100);
  if (impl_) ApplyPageSettings();
}

void TWebBrowser::SetStallTimeout(int seconds) {
  stall_seconds_ = seconds;
  if (impl_) ApplyPageSettings();
}

// The page script reads these names (QuickTimeObject.js).
void TWebBrowser::ApplyPageSettings() {
  impl_->engine->SetPageValue(QStringLiteral("__awcMediaVolume"), QString::number(media_volume_ / 100.0));
  impl_->engine->SetPageValue(QStringLiteral("__awcStallSeconds"), QString::number(stall_seconds_));
}

void TWebBrowser::Navigate(const std::string& url) {
  Impl& impl = Engine();
  impl.BeginDocument();
  impl.engine->Navigate(QUrl(QString::fromStdString(url)));
}

void TWebBrowser::Refresh() {
  if (!impl_) throw EBrowserError("The browser shows no page to refresh");
  impl_->BeginDocument();
  impl_->engine->Reload();
}

THTMLDocument& TWebBrowser::Document() {
  if (!impl_) throw EBrowserError("The browser shows no document");
  return document_;
}

void TWebBrowser::SetObjectRects(const QRect& position, const QRect& clip) {
  setGeometry(position);
  const QRect visible = clip.translated(-position.topLeft()).intersected(rect());
  if (visible == rect()) {
    clearMask();
  } else {
    setMask(QRegion(visible));
  }
}

void TWebBrowser::Write(const std::string& html) {
  Impl& impl = Engine();
  impl.BeginDocument();
  impl.engine->SetContent(AsUtf8(html), QStringLiteral("text/html;charset=UTF-8"));
}

void TWebBrowser::ExecScript(const std::string& code, const std::string& language) {
  if (!IsJavaScript(language)) throw EBrowserError("The page runs no scripts in " + language);
  if (!impl_ || !impl_->members.DocumentAnswered()) throw EBrowserError("The page is not ready for scripts");
  // The guard keeps the script out of a document that the engine has not replaced yet.
  const QString source = QString::fromUtf8(
      QJsonDocument(QJsonArray{QString::fromStdString(code)}).toJson(QJsonDocument::Compact));
  impl_->engine->RunScript(QStringLiteral("if(window.__awcDocument===%1){(0,eval)(%2[0]);}")
                               .arg(impl_->members.DocumentNumber())
                               .arg(source),
                           [](const QString&) {});
  impl_->members.Refresh();
}

std::string TWebBrowser::Member(const std::string& name) {
  if (!impl_) throw EBrowserError("The browser shows no page");
  const platform::PageMemberCache::Read read = impl_->members.Member(name);
  switch (read.state) {
    case platform::PageMemberCache::ReadState::Present:
      return read.text;
    case platform::PageMemberCache::ReadState::Missing:
      throw EBrowserError("The page has no member " + name);
    case platform::PageMemberCache::ReadState::NotAnswered:
      break;
  }
  throw EBrowserError("The page has not answered for " + name + " yet");
}
