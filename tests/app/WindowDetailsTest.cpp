// Details of the main window a user notices: the radio list's columns beside its scroll bar, one
// volume for all three tabs.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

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

}  // namespace
