// Details of the main window a user notices: the radio list's columns beside its scroll bar, one
// volume for all three tabs.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/Unit1.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"

namespace {

using apptest::ProgramWindows;

class WindowDetailsTest : public ::testing::Test {
 protected:
  void SetUp() override { windows_.Start(); }

  ProgramWindows windows_;
  TForm1& form_ = windows_.Form;
};

void AddStations(QTreeWidget* list, int count) {
  for (int i = 0; i < count; ++i) {
    list->addTopLevelItem(
        new QTreeWidgetItem({"A station with a long name", "Rock, Pop, Classic Rock", "128"}));
  }
}

TEST_F(WindowDetailsTest, RadioColumnsAllShowBesideTheVerticalScrollBarWithoutAHorizontalOne) {
  QTreeWidget* list = form_.ListView1;
  // A few rows, then enough for the vertical scroll bar, then a few again.
  for (const int rows : {3, 60, 3}) {
    SCOPED_TRACE(rows);
    list->clear();
    AddStations(list, rows);
    const bool needsVerticalBar = rows > 10;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->verticalScrollBar()->isVisible() == needsVerticalBar; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    const int room = list->viewport()->width();
    const QHeaderView* header = list->header();
    EXPECT_LE(header->sectionViewportPosition(2) + header->sectionSize(2), room);
    EXPECT_EQ(list->columnWidth(0), 190);
    EXPECT_EQ(list->columnWidth(1), std::min(160, room - 250));
    EXPECT_GE(list->columnWidth(2), 60);
  }
}

TEST_F(WindowDetailsTest, TheVolumeSliderSetsTheOutputOfRadioTVAndTrailersAlike) {
  for (const int position : {30, 0, 100, 50}) {
    SCOPED_TRACE(position);
    form_.spSkinSlider1->setValue(position);
    EXPECT_EQ(apptest::RecordedAudio().volumes.back(), position);
    // libmpv's gain is (volume / 100)^3, on top of the control's stored 50.
    EXPECT_NEAR(std::pow(form_.WindowsMediaPlayer1->volume() / 100, 3), position / 100.0 / 8, 1e-6);
    EXPECT_EQ(form_.MovieTrailersWebBrowser1->MediaVolume(), position);
  }
}

// A system tray on its own X connection, as a panel provides one: it owns the tray selection of
// screen 0, announces itself to the clients, and records the icons that ask to dock.
class FakeTray {
 public:
  FakeTray() : connection_(xcb_connect(nullptr, nullptr)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    selection_ = Atom("_NET_SYSTEM_TRAY_S0");
    opcode_ = Atom("_NET_SYSTEM_TRAY_OPCODE");
    xcb_set_selection_owner(connection_, window_, selection_, XCB_CURRENT_TIME);
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = root_;
    manager.type = Atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection_;
    manager.data.data32[2] = window_;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    xcb_flush(connection_);
  }
  ~FakeTray() {
    xcb_destroy_window(connection_, window_);
    xcb_disconnect(connection_);
  }

  // Reads the requests that have arrived; true once an icon asked to dock.
  bool IconDocked() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        // SYSTEM_TRAY_REQUEST_DOCK is opcode 0.
        if (message->type == opcode_ && message->data.data32[1] == 0) docked_ = true;
      }
      std::free(event);
    }
    return docked_;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  xcb_window_t window_ = 0;
  xcb_atom_t selection_ = 0;
  xcb_atom_t opcode_ = 0;
  bool docked_ = false;
};

TEST_F(WindowDetailsTest, ATrayThatAppearsLaterGetsTheIconAndMinimizingGoesThere) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test display already has a tray";
  // Without a tray minimizing is a normal minimize.
  form_.showMinimized();
  QCoreApplication::processEvents();
  EXPECT_FALSE(form_.isHidden());
  form_.showNormal();

  FakeTray tray;
  ASSERT_TRUE(QTest::qWaitFor([&] { return tray.IconDocked(); }, 10000))
      << "the icon never asked the tray to dock";
  form_.showMinimized();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form_.isHidden(); }, 10000));
}

TEST_F(WindowDetailsTest, TheFirstMovieTrailersVisitKeepsTheWindowItsNativeWindow) {
  const WId before = form_.winId();
  windows_.SelectTab("Movie Trailers");
  // The browser engine's view arrives inside the control once the engine has loaded.
  TWebBrowser* browser = form_.MovieTrailersWebBrowser1;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QList<QWidget*> views = browser->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        return !views.isEmpty() && views.first()->isVisible();
      },
      20000));
  QCoreApplication::processEvents();
  // A new native window would be a moment of black on the screen.
  EXPECT_EQ(form_.winId(), before);
  EXPECT_EQ(form_.windowHandle()->surfaceType(), QSurface::RasterSurface);
}

}  // namespace
