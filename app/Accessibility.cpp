#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

#include "platform/links/LinkOpener.h"

namespace {

// The dynamic property that marks a label as a link for the factory below.
constexpr char kLinkProperty[] = "awcLink";

// Main thread, whenever the toolkit first needs the accessible side of an object. The toolkit asks
// the factories installed last first, for each class of the object from its own up, so this one
// is asked before the toolkit's own widgets are.
QAccessibleInterface* WindowAccessibles(const QString& class_name, QObject* object) {
  if (!object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (class_name == QLatin1String("QLabel") && widget->property(kLinkProperty).toBool()) {
    return new QAccessibleWidget(widget, QAccessible::Link);
  }
  // A window made of a plain widget would be a bare client area ("filler") to a screen reader.
  if (class_name == QLatin1String("QWidget") && widget->isWindow()) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  return nullptr;
}

// The address of the first link in a label's rich text; empty for none.
QString FirstLink(const QLabel& label) {
  QTextDocument text;
  text.setHtml(label.text());
  for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QString link = fragment.fragment().charFormat().anchorHref();
      if (!link.isEmpty()) return link;
    }
  }
  return {};
}

// Enter on a label that opens its links follows its first one. The toolkit's label follows a link
// only once a second Tab has picked it inside the label, which a user cannot see.
class LinkKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Main thread, for every event of the label.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const QString link = FirstLink(*static_cast<QLabel*>(watched));
    if (link.isEmpty()) return false;
    platform::OpenLink(link.toStdString());
    return true;
  }
};

}  // namespace

void InstallWindowAccessibles() {
  static const bool installed = [] {
    QAccessible::installFactory(&WindowAccessibles);
    return true;
  }();
  static_cast<void>(installed);
}

void MakeLink(QLabel* label, const char* name) {
  InstallWindowAccessibles();
  label->setProperty(kLinkProperty, true);
  // The toolkit describes a widget already when it is made; that description of a plain label is
  // dropped, so that the next question gets the link.
  QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(label)));
  label->setAccessibleName(QString::fromUtf8(name));
  label->setFocusPolicy(Qt::StrongFocus);
  if (label->openExternalLinks()) label->installEventFilter(new LinkKeys(label));
}

void AnnounceCell(QTreeWidget* list, int row, int column) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
  if (table == nullptr || table->tableInterface() == nullptr) return;
  if (QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column)) {
    QAccessibleEvent changed(cell, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

bool TAnnounceThrottle::Due(std::chrono::steady_clock::time_point now) {
  if (announced_ && now - last_ < kInterval) return false;
  announced_ = true;
  last_ = now;
  return true;
}
