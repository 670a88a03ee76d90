/*
 * Drives a browser control through a fixture that shows a page and returns its window object, then
 * checks what the page source and scripts answer. A page replaces the one before it with a delay,
 * so tests that depend on this poll until the wanted state is there or a time limit fails them.
 * The last two tests turn to geometry: the position and clip given to SetObjectRects must reach
 * both the control's own mask and the native window embedded for the page.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "platform/browser/TWebBrowser.h"
#include "tests/trailers/BrowserTestSupport.h"

namespace {

using trailers_test::Evaluate;
using trailers_test::PageSource;
using trailers_test::WaitForPage;
using trailers_test::WaitUntil;

class TWebBrowserTest : public trailers_test::BrowserWindowTest {};

TEST_F(TWebBrowserTest, OffersNoDocumentBeforeTheFirstNavigation) {
  EXPECT_THROW(browser->Document(), EBrowserError);
  EXPECT_THROW(browser->Refresh(), EBrowserError);
}

TEST_F(TWebBrowserTest, WrittenPageArrivesWithItsTextUnchanged) {
  struct Case {
    std::string html;
    std::string received;
  };
  const Case cases[] = {
      {"<HTML><BODY>Caf\xC3\xA9 \"x\" &amp; <b>y</b></BODY></HTML>",
       "<HTML><BODY>Caf\xC3\xA9 \"x\" &amp; <b>y</b></BODY></HTML>"},
      // Not valid UTF-8: taken as Windows-1252 ("\x80" is the euro sign there, not Latin-1).
      {"<HTML><BODY>Caf\xE9 \x80</BODY></HTML>", "<HTML><BODY>Caf\xC3\xA9 \xE2\x82\xAC</BODY></HTML>"},
  };
  for (const Case& c : cases) {
    THTMLWindow& page = ShowPage(c.html);
    EXPECT_EQ(PageSource(page), c.received);
    // The slice counts JavaScript characters, not bytes, so C, a, f and é make four. The é comes
    // back as the two UTF-8 bytes C3 A9 even where the page was written with the single byte E9.
    EXPECT_EQ(Evaluate(page, "document.body.textContent.slice(0, 4)"), "Caf\xC3\xA9");
  }
}

TEST_F(TWebBrowserTest, ReadsGlobalsOfThePageShownOnly) {
  THTMLWindow& first = ShowPage("<script>marker='first'</script>");
  ASSERT_TRUE(WaitUntil([&] {
    // Member throws for a name the page does not have, which is also the case until its script has
    // run. The exception therefore means "not yet" and the poll goes on.
    try {
      return first.Member("marker") == "first";
    } catch (const EBrowserError&) {
      return false;
    }
  }));
  EXPECT_THROW(first.Member("noSuchName"), EBrowserError);

  // Right after the next write the old document still answers; none of its values may show.
  browser->Document().write("<script>marker='second'</script>");
  // In this gap a script would run in the outgoing document, so the call must throw instead of
  // setting a marker there.
  EXPECT_THROW(first.execScript("marker='late'", "javascript"), EBrowserError);
  std::vector<std::string> seen;
  ASSERT_TRUE(WaitUntil([&] {
    try {
      // Nothing is recorded when Member throws, so seen ends up holding the first value that was
      // answered at all. A leftover "first" would be caught here even if "second" came right after
      // it.
      seen.push_back(first.Member("marker"));
      return true;
    } catch (const EBrowserError&) {
      return false;
    }
  }));
  EXPECT_EQ(seen, std::vector<std::string>{"second"});
}

TEST_F(TWebBrowserTest, RunsScriptsInJavaScriptOnly) {
  THTMLWindow& page = ShowPage("<script>count=1</script>");
  ASSERT_TRUE(WaitForPage(page));
  EXPECT_THROW(page.execScript("count=2", "vbscript"), EBrowserError);
  // The sum also shows that the refused call had no effect: 1 + 1 gives 2, whereas count=2
  // followed by this line would give 3.
  page.execScript("count=count+1", "JScript");
  EXPECT_EQ(Evaluate(page, "count"), "2");
}

TEST_F(TWebBrowserTest, RefreshGivesAFreshDocument) {
  THTMLWindow& page = ShowPage("<script>count=1</script>");
  ASSERT_TRUE(WaitForPage(page));
  page.execScript("count=5", "javascript");
  // Confirms that the page's state really changed, so that the 1 after Refresh can only come from
  // the page's script having run anew.
  ASSERT_EQ(Evaluate(page, "count"), "5");
  browser->Refresh();
  EXPECT_EQ(Evaluate(page, "count"), "1");
}

TEST_F(TWebBrowserTest, GivesOnlyQuickTimeObjectsThePlayerMethods) {
  THTMLWindow& page = ShowPage(
      R"(<OBJECT id="QT" classid="clsid:02BF25D5-8C17-4B23-BC80-D3488ABDDC6B"><EMBED src=""></EMBED></OBJECT>)"
      R"(<OBJECT id="other" classid="clsid:00000000-0000-0000-0000-000000000000"></OBJECT>)"
      R"(<script>seenByPage=String(window.QT)+' '+typeof QT.GetPluginStatus</script>)");
  // The page's own script already sees one element with its methods: the EMBED is gone.
  EXPECT_EQ(Evaluate(page, "seenByPage"), "[object HTMLObjectElement] function");
  EXPECT_EQ(Evaluate(page, "document.getElementsByTagName('embed').length"), "0");
  EXPECT_EQ(Evaluate(page, "QT.GetPluginStatus()"), "Waiting");
  // Each missing member yields the word "undefined", and the three are joined without a separator.
  EXPECT_EQ(Evaluate(page, "typeof other.Stop + typeof other.GetPluginStatus + typeof other.setUrl"),
            "undefinedundefinedundefined");
}

TEST_F(TWebBrowserTest, FitsItselfToThePositionAndClipsToTheClip) {
  // This clip covers the whole position, so nothing is cut off and the control must carry no mask.
  browser->SetObjectRects(QRect(10, 20, 300, 200), QRect(0, 0, 32767, 32767));
  EXPECT_EQ(browser->geometry(), QRect(10, 20, 300, 200));
  EXPECT_TRUE(browser->mask().isEmpty());

  // The clip is in the parent's coordinates, the mask in the control's own. The clip ends at 110,
  // 70 and the control starts at 10, 20, which leaves 110 - 10 = 100 by 70 - 20 = 50 visible.
  browser->SetObjectRects(QRect(10, 20, 300, 200), QRect(0, 0, 110, 70));
  EXPECT_EQ(browser->mask(), QRegion(0, 0, 100, 50));
}

// On X11 the page shows in a window of the engine's process, embedded where the control is: it
// follows the control's place, clip and visibility.
TEST_F(TWebBrowserTest, TheEnginesWindowFollowsTheControl) {
  ASSERT_TRUE(WaitForPage(ShowPage("<p>x</p>")));
  QWindow* view = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    // The embedded window may appear only some time after the page, so the search is repeated, and
    // view is set anew on each try.
    const QList<QWindow*> embedded = window.windowHandle()->findChildren<QWindow*>();
    view = embedded.isEmpty() ? nullptr : embedded.first();
    return view && view->isVisible();
  }));
  browser->SetObjectRects(QRect(10, 20, 300, 200), QRect(0, 0, 110, 70));
  EXPECT_TRUE(WaitUntil([&] { return view->geometry() == QRect(10, 20, 300, 200); }))
      << testing::PrintToString(view->geometry());
  EXPECT_EQ(view->mask(), QRegion(0, 0, 100, 50));
  browser->SetObjectRects(QRect(0, 0, 400, 300), QRect(0, 0, 32767, 32767));
  // Mask and visibility are tested without polling from here on: they must be right as soon as the
  // control's call returns.
  EXPECT_TRUE(view->mask().isEmpty());
  browser->hide();
  EXPECT_FALSE(view->isVisible());
  browser->show();
  EXPECT_TRUE(view->isVisible());
}

}  // namespace
