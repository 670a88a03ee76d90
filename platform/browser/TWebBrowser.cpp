#include "platform/browser/TWebBrowser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPalette>
#include <QRegion>
#include <QVBoxLayout>
#include <algorithm>

#include "core/TVUtf8Unit.h"
#include "platform/browser/BrowserProcessEngine.h"
#include "platform/browser/PageMemberCache.h"

namespace {

// The engine reads every written page as UTF-8: a page that is not valid UTF-8 is taken as
// Windows-1252 and handed over re-encoded, so its text shows as written.
QByteArray AsUtf8(const std::string& html) { return QByteArray::fromStdString(DisplayTextUtf8(html)); }

bool IsJavaScript(const std::string& language) {
  const QString name = QString::fromStdString(language).toLower();
  return name == QLatin1String("javascript") || name == QLatin1String("jscript");
}

}  // namespace

struct TWebBrowser::Impl {
  explicit Impl(TWebBrowser& owner)
      : engine(
            std::make_unique<platform::BrowserProcessEngine>(&owner, platform::BrowserEngineProgramPath())),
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
  std::unique_ptr<platform::BrowserProcessEngine> engine;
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
    try {
      impl_ = std::make_unique<Impl>(*this);
    } catch (const std::runtime_error& error) {
      throw EBrowserError(error.what());
    }
    layout()->addWidget(impl_->engine->View());
    ApplyPageSettings();
    impl_->engine->ClipView(visible_);
  }
  return *impl_;
}

template <typename Call>
void TWebBrowser::CallEngine(Call call) {
  Impl& impl = Engine();
  try {
    call(impl);
  } catch (const std::runtime_error& error) {
    // The engine has stopped: the next call starts a new one.
    impl_.reset();
    throw EBrowserError(error.what());
  }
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
  CallEngine([&url](Impl& impl) {
    impl.BeginDocument();
    impl.engine->Navigate(QUrl(QString::fromStdString(url)));
  });
  navigated_ = true;
}

void TWebBrowser::Refresh() {
  if (!navigated_) throw EBrowserError("The browser shows no page to refresh");
  CallEngine([](Impl& impl) {
    impl.BeginDocument();
    impl.engine->Reload();
  });
}

THTMLDocument& TWebBrowser::Document() {
  if (!navigated_) throw EBrowserError("The browser shows no document");
  return document_;
}

void TWebBrowser::SetObjectRects(const QRect& position, const QRect& clip) {
  setGeometry(position);
  const QRect visible = clip.translated(-position.topLeft()).intersected(rect());
  if (visible == rect()) {
    clearMask();
    visible_ = QRegion();
  } else {
    setMask(QRegion(visible));
    visible_ = QRegion(visible);
  }
  // The engine's view may be a window of another process, which this widget's mask does not clip.
  if (impl_) impl_->engine->ClipView(visible_);
}

void TWebBrowser::Write(const std::string& html) {
  CallEngine([&html](Impl& impl) {
    impl.BeginDocument();
    impl.engine->SetContent(AsUtf8(html), QStringLiteral("text/html;charset=UTF-8"));
  });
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
