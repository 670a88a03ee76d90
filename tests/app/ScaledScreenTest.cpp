// The window on screens scaled to 125 %, 150 % and 200 %: every control keeps its place and size
// at the scaled size, and the pictures are drawn from sources of the screen's density. Qt fixes its
// scale factor when the application starts, so each scale runs in a process of its own: this
// process, at 1x, runs itself again under QT_SCALE_FACTOR and compares the tables of geometry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <cmath>
#include <cstdlib>

#include "app/ImageButton.h"
#include "app/Unit1.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::ProgramWindows;

// Where a run at one scale writes its table, and (set by hand) where its pictures go (docs/).
constexpr char kTableVariable[] = "AWC_SCALED_GEOMETRY_TABLE";
constexpr char kDocsVariable[] = "AWC_REFRESH_DOCS";

// Every shown widget of the window, by its path of object names (or class and place among its
// siblings where it has none), with its rectangle in the window's device pixels, tab by tab.
using GeometryTable = QMap<QString, QRectF>;

QString PathOf(const QWidget* widget, const QWidget* window) {
  QStringList parts;
  for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
    QString part = w->objectName();
    if (part.isEmpty()) {
      const QObjectList siblings = w->parent()->children();
      int place = 0;
      for (const QObject* sibling : siblings) {
        if (sibling == w) break;
        if (sibling->metaObject() == w->metaObject()) ++place;
      }
      part = QStringLiteral("%1#%2").arg(QLatin1String(w->metaObject()->className())).arg(place);
    }
    parts.prepend(part);
  }
  return parts.join(QLatin1Char('/'));
}

GeometryTable TableOfEveryTab(ProgramWindows& windows) {
  TForm1& form = windows.Form;
  const qreal ratio = form.devicePixelRatioF();
  GeometryTable table;
  for (const QString& tab :
       {QStringLiteral("Radio"), QStringLiteral("TV"), QStringLiteral("Movie Trailers")}) {
    windows.SelectTab(tab);
    QCoreApplication::processEvents();
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
      if (!widget->isVisible() || widget->isWindow()) continue;
      const QRectF logical(widget->mapTo(&form, QPoint(0, 0)), widget->size());
      table.insert(tab + QLatin1Char(':') + PathOf(widget, &form),
                   QRectF(logical.topLeft() * ratio, logical.size() * ratio));
    }
  }
  return table;
}

void WriteTable(const GeometryTable& table, const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text)) << path.toStdString();
  QTextStream out(&file);
  for (auto it = table.begin(); it != table.end(); ++it) {
    const QRectF& r = it.value();
    out << it.key() << '\t' << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height() << '\n';
  }
}

GeometryTable ReadTable(const QString& path) {
  GeometryTable table;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return table;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QStringList fields = in.readLine().split(QLatin1Char('\t'));
    if (fields.size() != 2) continue;
    const QStringList numbers = fields[1].split(QLatin1Char(' '));
    if (numbers.size() != 4) continue;
    table.insert(fields[0], QRectF(numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble(),
                                   numbers[3].toDouble()));
  }
  return table;
}

void SavePictures(ProgramWindows& windows, const QString& folder) {
  const struct {
    const char* tab;
    const char* file;
  } pictures[] = {{"Radio", "radio@2x.png"}, {"TV", "tv@2x.png"}, {"Movie Trailers", "trailers@2x.png"}};
  for (const auto& picture : pictures) {
    windows.SelectTab(QLatin1String(picture.tab));
    QTest::qWait(200);  // the list's and the tree's first paint after the switch
    EXPECT_TRUE(windows.Form.grab().save(QDir(folder).filePath(QLatin1String(picture.file))));
  }
}

// The run at the scale the environment gives: its table for the comparison, and the density of
// every picture the window draws, checked here where that scale holds.
TEST(ScaledScreen, AtTheEnvironmentsScaleThePicturesHaveItsDensity) {
  const char* table_path = std::getenv(kTableVariable);
  if (!table_path) GTEST_SKIP() << "run at each scale by ScaledScreen.EveryControlKeepsItsPlace...";
  ProgramWindows windows;
  windows.Start();
  TForm1& form = windows.Form;
  const qreal scale = form.devicePixelRatioF();
  EXPECT_NEAR(scale, QString::fromLocal8Bit(qgetenv("QT_SCALE_FACTOR")).toDouble(), 1e-6);

  for (TImageButton* button : {form.PlayButton, form.StopButton}) {
    EXPECT_GE(button->CurrentImage().devicePixelRatio(), scale) << button->objectName().toStdString();
    EXPECT_EQ(button->CurrentImage().size(), (button->size() * scale));
  }
  // A picture drawn for the scale has its density; one blown up from 1x pixels would have less.
  const struct {
    const char* name;
    QIcon icon;
    int size;
  } icons[] = {{"window icon", form.windowIcon(), 32},
               {"window icon, large", form.windowIcon(), 64},
               {"tray icon", form.spTrayIcon1->icon(), 22},
               {"tray icon, large", form.spTrayIcon1->icon(), 32},
               {"feedback button", form.spSkinButton1->icon(), form.spSkinButton1->iconSize().width()}};
  for (const auto& icon : icons) {
    SCOPED_TRACE(icon.name);
    const QPixmap pixmap = icon.icon.pixmap(QSize(icon.size, icon.size), scale);
    EXPECT_GE(pixmap.devicePixelRatio(), scale - 1e-6);
    EXPECT_GE(pixmap.width(), std::floor(icon.size * scale));
  }
  WriteTable(TableOfEveryTab(windows), QString::fromLocal8Bit(table_path));
  if (const char* docs = std::getenv(kDocsVariable); docs && scale == 2) SavePictures(windows, docs);
}

TEST(ScaledScreen, EveryControlKeepsItsPlaceAndSizeScaledByTheFactorWithinAPixel) {
  if (std::getenv(kTableVariable)) GTEST_SKIP() << "the run at one scale";
  ProgramWindows windows;
  windows.Start();
  ASSERT_EQ(windows.Form.devicePixelRatioF(), 1.0);
  const GeometryTable at_1x = TableOfEveryTab(windows);
  ASSERT_GT(at_1x.size(), 30);
  QTemporaryDir folder;
  for (const double factor : {1.25, 1.5, 2.0}) {
    SCOPED_TRACE(factor);
    const QString table_path = folder.filePath(QStringLiteral("table-%1").arg(factor));
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
    environment.insert(QLatin1String(kTableVariable), table_path);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=ScaledScreen.AtTheEnvironmentsScaleThePicturesHaveItsDensity")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QByteArray output = run.readAll();
    ASSERT_EQ(run.exitCode(), 0) << output.toStdString();
    const GeometryTable scaled = ReadTable(table_path);
    EXPECT_EQ(scaled.keys(), at_1x.keys());
    for (auto it = at_1x.begin(); it != at_1x.end(); ++it) {
      if (!scaled.contains(it.key())) continue;
      const QRectF expected(it.value().topLeft() * factor, it.value().size() * factor);
      const QRectF& seen = scaled[it.key()];
      const bool within_a_pixel =
          std::abs(seen.x() - expected.x()) <= 1 && std::abs(seen.y() - expected.y()) <= 1 &&
          std::abs(seen.width() - expected.width()) <= 1 && std::abs(seen.height() - expected.height()) <= 1;
      EXPECT_TRUE(within_a_pixel) << it.key().toStdString() << ": expected " << expected.x() << ','
                                  << expected.y() << ' ' << expected.width() << 'x' << expected.height()
                                  << ", seen " << seen.x() << ',' << seen.y() << ' ' << seen.width() << 'x'
                                  << seen.height();
    }
  }
}

}  // namespace
