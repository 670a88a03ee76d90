// The main thread's longest block while a directory search of 10,000 stations arrives and is
// listed in the real main window: the search typed into the Search entry's field, then the "more"
// row taken as each page shows (as a user scrolling to the end does) until all 10,000 are listed,
// against a local double of the directory on 127.0.0.1. A heartbeat on the main thread, a 1 ms
// timer, measures it: the longest gap between two beats is the longest the thread was kept from
// its event loop, whatever kept it (taking a reply, filling the list, painting, the machine).
//
// The baseline is the same heartbeat over the same window left idle for as long as the search
// took, in the same round: the gaps that the machine and the event loop give anyway (other
// processes on a shared machine, the timer's own lateness). It is the fair floor for a block
// that must stay under one frame, 16 ms, whatever the machine's speed: filling 10,000 rows some
// other way would set the window against a figure of its own choosing, while the idle loop is
// what no list code can beat. Each round also times choosing "Search" again with the 10,000 listed,
// which shows the whole list at once, as after a restart with the last search kept.
//
// Usage: SearchListBench [ROUNDS] (default 5), on a display (the target bench_app_search_list
// runs it on an Xvfb of its own).
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "bench/app/Heartbeat.h"
#include "tests/app/AppTestSupport.h"
#include "tests/stations/RadioBrowserDouble.h"

namespace {

constexpr int kStations = 10000;
constexpr double kGoalMs = 16;

std::vector<awc_test::DoubleStation> DirectoryStations() {
  std::vector<awc_test::DoubleStation> stations;
  for (int i = 0; i < kStations; ++i) {
    const std::string n = std::to_string(i);
    stations.push_back({"960e57c5-0601-11e8-ae97-" + std::to_string(100000000000 + i), "Station " + n + " FM",
                        "http://127.0.0.1:9/" + n + ".pls", "http://127.0.0.1:9/" + n, "jazz,blues,news",
                        kStations - i, 1});
  }
  return stations;
}

class SearchRounds {
 public:
  explicit SearchRounds(TForm1& form) : form_(form), list_(form.ListView1) {}

  // From Enter in the search field until the list shows every station, counted once the first
  // page replaced what the previous round listed.
  Beats Search() {
    int asked_at = -1;
    bool first_page = false;
    return RunBeating(
        [this] {
          form_.SearchEdit->setText(QStringLiteral("Station"));
          QTest::keyClick(form_.SearchEdit, Qt::Key_Return);
        },
        [this, &asked_at, &first_page] {
          const int rows = list_->topLevelItemCount();
          QTreeWidgetItem* last = rows > 0 ? list_->topLevelItem(rows - 1) : nullptr;
          const bool more = last != nullptr && last->text(0) == QStringLiteral("more");
          first_page = first_page || rows < kStations;
          if (first_page && more && rows != asked_at) {
            asked_at = rows;
            emit list_->itemActivated(last, 0);
          }
          return first_page && rows == kStations && !more;
        });
  }

  // From choosing another entry (the empty Favourites), then "Search" once that shows, until the
  // whole list shows again.
  Beats ShowAgain() {
    bool back = false;
    return RunBeating([this] { Choose(QStringLiteral("Favourites")); },
                      [this, &back] {
                        const int rows = list_->topLevelItemCount();
                        if (!back && rows == 0) {
                          back = true;
                          Choose(QStringLiteral("Search"));
                        }
                        return back && rows == kStations;
                      });
  }

  Beats Idle(qint64 ms) {
    QElapsedTimer clock;
    return RunBeating([&clock] { clock.start(); }, [&clock, ms] { return clock.elapsed() >= ms; });
  }

  void Choose(const QString& caption) {
    const QList<QTreeWidgetItem*> found =
        form_.TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) form_.TreeView1->setCurrentItem(found.first());
  }

 private:
  TForm1& form_;
  QTreeWidget* list_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  awc_test::RadioBrowserDouble directory;
  directory.SetStations(DirectoryStations());
  apptest::ProgramWindows windows;
  windows.Form.DirectoryUrl = directory.Url();
  windows.Start();
  windows.Log.hide();
  SearchRounds bench(windows.Form);
  // Choosing Search opens the store, whose kept search must be in before the rounds search anew.
  bench.Choose(QStringLiteral("Search"));
  RunBeating([] {}, [&windows] { return windows.Form.StationsLoaded; });

  std::vector<double> search_ms, show_ms, idle_ms;
  std::printf("round  search: longest block ms (took ms)  show again: longest ms  idle: longest ms\n");
  for (int round = 1; round <= rounds; ++round) {
    const Beats search = bench.Search();
    const Beats show = bench.ShowAgain();
    const Beats idle = bench.Idle(search.elapsed_ms);
    if (!search.done || !show.done) {
      std::fprintf(stderr, "the list did not show %d stations within %lld s\n", kStations,
                   static_cast<long long>(kBeatDeadlineMs / 1000));
      return 1;
    }
    std::printf("%5d  %25.1f (%6lld)  %22.1f  %16.1f\n", round, search.longest_ms,
                static_cast<long long>(search.elapsed_ms), show.longest_ms, idle.longest_ms);
    search_ms.push_back(search.longest_ms);
    show_ms.push_back(show.longest_ms);
    idle_ms.push_back(idle.longest_ms);
  }
  for (const std::string& message : windows.Messages) std::fprintf(stderr, "message: %s\n", message.c_str());

  const double search = Median(search_ms), show = Median(show_ms), idle = Median(idle_ms);
  std::printf("\nmedians of %d rounds, %d stations:\n", rounds, kStations);
  std::printf("search until listed, longest block:    %6.1f ms (worst %.1f)\n", search,
              *std::max_element(search_ms.begin(), search_ms.end()));
  std::printf("Search chosen again, longest block:    %6.1f ms (worst %.1f)\n", show,
              *std::max_element(show_ms.begin(), show_ms.end()));
  std::printf("baseline, idle window, longest gap:    %6.1f ms (worst %.1f)\n", idle,
              *std::max_element(idle_ms.begin(), idle_ms.end()));
  std::printf("ratio search / idle = %.2f, show again / idle = %.2f\n", search / idle, show / idle);
  const bool met = search <= kGoalMs && show <= kGoalMs;
  std::printf("goal: at most %.0f ms: %s\n", kGoalMs, met ? "met" : "missed");
  return 0;
}
