// What a screen reader is told as the engine reports: each new status and song is announced as it
// comes, a buffering percentage at most once an interval however often it changes. The events are
// taken in the process, where the bridge to the suite's accessibility bus would send them; the
// toolkit makes them only while that bridge is connected.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QStringList>

#include "app/Accessibility.h"
#include "app/Unit1.h"
#include "platform/messages/PlatformMessages.h"
#include "playback/TVAudioUnit.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/WaitUntil.h"

namespace {

QStringList& Heard() {
  static QStringList heard;
  return heard;
}

// Main thread: every accessibility event of the process, in place of the bus to a screen reader.
void Listen(QAccessibleEvent* event) {
  QAccessibleInterface* source = event->accessibleInterface();
  if (event->type() == QAccessible::NameChanged && source != nullptr &&
      source->tableCellInterface() != nullptr) {
    Heard().append(source->text(QAccessible::Name));
  }
}

TEST(StatusAnnouncements, EachChangeIsAnnouncedAndBufferingAtMostOnceASecond) {
  apptest::ProgramWindows windows;
  windows.Start();
  ASSERT_TRUE(awc_test::WaitUntil([] { return QAccessible::isActive(); }, awc_test::kGenerousWait,
                                  [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }));
  Heard().clear();
  const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(&Listen);
  const auto notify = [&](unsigned code, platform::LPARAM value) {
    platform::SendMessageA(windows.Form.MessageWindow, WM_AUDIO_NOTIFY, code, value);
  };
  const auto text = [](const char* bytes) { return reinterpret_cast<platform::LPARAM>(bytes); };
  notify(kAudioConnecting, 0);
  // Far quicker than the interval: only the first percentage is read out.
  for (const int percent : {10, 40, 70}) notify(kAudioBuffering, percent);
  notify(kAudioStationName, text("Rock Antenna"));
  notify(kAudioTitle, text("A Song"));
  // The same title again is no news.
  notify(kAudioTitle, text("A Song"));
  QAccessible::installUpdateHandler(before);
  EXPECT_EQ(Heard(), QStringList({"connecting...", "buffering... 10%", "Rock Antenna", "A Song"}));
  EXPECT_EQ(windows.StatusText(), "Rock Antenna");
}

TEST(AnnounceThrottle, TheFirstAtOnceThenAtMostOnceAnInterval) {
  const struct {
    int at_ms;
    bool due;
  } kTimes[] = {{0, true}, {1, false}, {999, false}, {1000, true}, {1500, false}, {2600, true}};
  TAnnounceThrottle throttle;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& time : kTimes) {
    EXPECT_EQ(throttle.Due(start + std::chrono::milliseconds(time.at_ms)), time.due) << time.at_ms << " ms";
  }
}

}  // namespace
