// The Movie Trailers tab on real widgets with the real browser control: the tree, the resolution
// rows, loading once (and again after a failed load), Play and the status sink.
#include <gtest/gtest.h>

#include <QTest>

#include "app/MovieTrailersUnit.h"
#include "platform/resources/PlatformResources.h"
#include "playback/TVQTUnit.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::ProgramWindows;

// Each test gets freshly started program windows of its own. TrailersLoaded and TrailerPlayer are
// globals, not members of this fixture.
class TrailersTabTest : public ::testing::Test {
 protected:
  void SetUp() override { windows_.Start(); }

  QTreeWidgetItem* Genre(const QString& name) {
    return apptest::FindTopLevel(form_.MovieTrailersTreeView, name);
  }

  // Must stay declared before form_: members are initialised in declaration order, and form_ binds
  // to the Form inside this object.
  ProgramWindows windows_;
  TForm1& form_ = windows_.Form;
};

// The fixture's catalogs give three genres, of which Documentary has no trailers and still gets
// its node.
TEST_F(TrailersTabTest, TheTreeHoldsEachGenreWithItsTrailersAndLoadsOnlyOnce) {
  windows_.SelectTab("Movie Trailers");
  ASSERT_TRUE(TrailersLoaded);
  EXPECT_EQ(form_.ControlListView1->height(), 15);
  EXPECT_EQ(apptest::TopLevelTexts(form_.MovieTrailersTreeView),
            QStringList({"Drama", "Documentary", "Comedy"}));
  EXPECT_EQ(apptest::ChildTexts(Genre("Drama")), QStringList({"Sample Movie (2007)"}));
  EXPECT_EQ(Genre("Documentary")->childCount(), 0);
  EXPECT_EQ(apptest::ChildTexts(Genre("Comedy")), QStringList({"Short Date (99)"}));
  EXPECT_TRUE(form_.MovieTrailersTreeView->isVisible());

  // From here on, reading the tree catalog again would fail to unpack and add a message. Unchanged
  // counts and an empty message list therefore show that the second visit used what was already
  // loaded.
  platform::RegisterResource("MOVIETRAILERS_TREEMENU", "not a zlib stream");
  windows_.SelectTab("Radio");
  windows_.SelectTab("Movie Trailers");
  EXPECT_EQ(form_.MovieTrailersTreeView->topLevelItemCount(), 3);
  EXPECT_EQ(Genre("Drama")->childCount(), 1);
  EXPECT_TRUE(windows_.Messages.empty());
}

TEST_F(TrailersTabTest, AFailedLoadIsShownAndTriedAgainOnTheNextVisit) {
  // Broken before the first visit, so the very first load fails: one message is shown, the flag
  // stays false and the tree gets no nodes, not even a partial set.
  platform::RegisterResource("MOVIETRAILERS_GETALL", "not a zlib stream");
  windows_.SelectTab("Movie Trailers");
  ASSERT_EQ(windows_.Messages.size(), 1);
  EXPECT_FALSE(TrailersLoaded);
  EXPECT_EQ(form_.MovieTrailersTreeView->topLevelItemCount(), 0);

  // Puts readable catalogs back. The detour over Radio then makes the return to the trailers tab a
  // fresh visit, which is what starts another load.
  apptest::RegisterFixtureCatalogs();
  windows_.SelectTab("Radio");
  windows_.SelectTab("Movie Trailers");
  EXPECT_TRUE(TrailersLoaded);
  EXPECT_EQ(form_.MovieTrailersTreeView->topLevelItemCount(), 3);
  // Still the one message from the failed load; the successful one adds none.
  EXPECT_EQ(windows_.Messages.size(), 1);
}

TEST_F(TrailersTabTest, ATrailerListsItsResolutionsAndAGenreNodeKeepsThem) {
  windows_.SelectTab("Movie Trailers");
  form_.MovieTrailersTreeView->setCurrentItem(Genre("Drama")->child(0));
  const std::vector<QStringList> rows = {{"Sample Movie Trailer (480)"}, {"Sample Movie Trailer (720)"}};
  EXPECT_EQ(apptest::Rows(form_.MovieTrailersListView), rows);
  // Choosing a genre node is not choosing a trailer, so the two rows of the Drama trailer stay
  // listed although the current node is now under another genre.
  form_.MovieTrailersTreeView->setCurrentItem(Genre("Comedy"));
  EXPECT_EQ(apptest::Rows(form_.MovieTrailersListView), rows);
  // A trailer without files leaves the list empty.
  form_.MovieTrailersTreeView->setCurrentItem(Genre("Comedy")->child(0));
  EXPECT_EQ(form_.MovieTrailersListView->topLevelItemCount(), 0);
  EXPECT_TRUE(windows_.Messages.empty());
}

TEST_F(TrailersTabTest, PlayHandsTheChosenFileToThePlayerPageAndItsStatusReachesEveryTab) {
  windows_.SelectTab("Movie Trailers");
  // With no trailer chosen, Play shows only the request to choose one.
  form_.PlayButtonClick();
  EXPECT_EQ(windows_.StatusText(), "Stopped. Please choose station/track from the list above.");

  form_.MovieTrailersTreeView->setCurrentItem(Genre("Drama")->child(0));
  // Row 1 is the 720 entry, so the address expected below ends in s720.mp4. Taking the first row
  // regardless of the selection would fail here.
  form_.MovieTrailersListView->topLevelItem(1)->setSelected(true);
  form_.PlayButtonClick();
  // Ends the test when there is no player, since the lines below dereference it.
  ASSERT_TRUE(TrailerPlayer);
  EXPECT_EQ(TrailerPlayer->URL, "http://127.0.0.1:1/s720.mp4");
  EXPECT_EQ(windows_.StatusText(), "Stopped");

  windows_.SelectTab("Radio");
  // The test sets the status and calls the change handler itself, while Radio is the visible tab,
  // so the text must reach the status row shared by the tabs.
  TrailerPlayer->Status = "Playable";
  TrailerStatusChange();
  EXPECT_EQ(windows_.StatusText(), "Playable");
  form_.StopButtonClick();
  EXPECT_EQ(windows_.StatusText(), "Stopped");
  EXPECT_TRUE(windows_.Messages.empty());
}

}  // namespace
