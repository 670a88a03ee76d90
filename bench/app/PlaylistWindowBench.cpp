// The real main window with the user's large playlists, each figure against the same window
// without them in the same run:
// - Start: a playlist of 200,000 channels in 2,000 groups (tests/playlists' generated one) as the
//   window's PlaylistSources. Times the start, from the process's launch to the window shown, and
//   the main thread's longest block from then until the playlist's node shows on the TV tab (opened
//   as soon as the window shows), by a 1 ms heartbeat; then the resident memory once the node shows.
//   Each start is a process of its own, so that each pays the same first-time costs and weighs only
//   its own memory. The baseline is the same start without the playlist, its heartbeat run for as
//   long as the load took in the round before. Goals: shown within 1 s, no block over a frame
//   (16 ms) beyond the baseline's own, at most 150 MiB more resident.
// - Group: a playlist of 200,000 channels in 10 groups of 20,000, a group clicked in the tree. Times
//   the click to the first paint of the list with a screenful of the group's rows, and to all of
//   them added, with the main thread's longest block meanwhile. The baselines are a click on a
//   catalog genre of the same tree, and the heartbeat of the idle window for as long as the group
//   took to fill. Goals: the first screenful within 100 ms, no block over a frame.
//
// Usage: PlaylistWindowBench [ROUNDS] (default 5), on a display (the target
// bench_app_playlist_window runs it on an Xvfb of its own). It runs itself as the children
// "--start with|without HOLD_MS" and "--group ROUNDS", which print "figures:" lines.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "bench/app/Heartbeat.h"
#include "bench/data/ProcStatus.h"
#include "tests/app/AppTestSupport.h"

namespace {

constexpr double kShownGoalMs = 1000;
constexpr double kFrameMs = 16;
constexpr double kMemoryGoalMiB = 150;
constexpr double kFirstScreenGoalMs = 100;
constexpr int kGroupChannels = 20000;
// How long the window runs on once the node shows, before its memory is read: the player's engine
// (loaded in the background when the TV tab opens) and the guide's failed fetch settle meanwhile.
constexpr qint64 kSettleMs = 1000;

qint64 SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Calls on_paint before each paint of a widget.
class PaintWatch : public QObject {
 public:
  PaintWatch(QWidget* widget, std::function<void()> on_paint) : on_paint_(std::move(on_paint)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) on_paint_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> on_paint_;
};

// The playlist's node in the tree once it has all its groups; null until then.
QTreeWidgetItem* PlaylistNode(const TForm1& form) {
  if (form.OpenPlaylists.empty()) return nullptr;
  const awc::playlists::Playlist& playlist = *form.OpenPlaylists.front();
  QTreeWidgetItem* node = apptest::FindTopLevel(form.TVsTreeView, QString::fromStdString(playlist.Title()));
  return node != nullptr && node->childCount() == static_cast<int>(playlist.Groups().size()) ? node : nullptr;
}

// Runs the event loop until the window's first paint, which happens once Start has shown it.
void RunUntilShown(const TForm1& form) {
  bool painted = false;
  const PaintWatch watch(form.TreeView1->viewport(), [&painted] { painted = true; });
  RunBeating([] {}, [&painted] { return painted; });
}

// Child: one start, with the large playlist or without; prints the instant the window showed (the
// steady clock, shared with the parent), the longest block until the node showed, when it showed,
// and the resident memory then.
int RunStart(bool with_playlist, qint64 hold_ms) {
  apptest::ProgramWindows windows;
  TForm1& form = windows.Form;
  if (with_playlist) form.PlaylistSources = {AWC_LARGE_PLAYLIST};
  windows.Start();
  windows.Log.hide();
  RunUntilShown(form);
  const qint64 shown_ns = SteadyNs();
  QElapsedTimer clock;
  qint64 node_ms = -1;
  const Beats load = RunBeating(
      [&] {
        clock.start();
        windows.SelectTab(QStringLiteral("TV"));
      },
      [&] {
        if (node_ms < 0 && form.TVLoaded && (!with_playlist || PlaylistNode(form) != nullptr)) {
          node_ms = clock.elapsed();
        }
        return node_ms >= 0 && clock.elapsed() >= hold_ms;
      });
  if (!load.done) {
    std::fprintf(stderr, "the playlist's node did not show within %lld s\n",
                 static_cast<long long>(kBeatDeadlineMs / 1000));
    return 1;
  }
  const qint64 settled_ms = clock.elapsed() + kSettleMs;
  RunBeating([] {}, [&] { return clock.elapsed() >= settled_ms; });
  std::printf("figures: %lld %.3f %lld %.1f %.1f\n", static_cast<long long>(shown_ns), load.longest_ms,
              static_cast<long long>(node_ms), StatusMiB("VmRSS"), StatusMiB("VmHWM"));
  return 0;
}

struct Listing {
  double first_ms = -1;  // the first paint of the list with a screenful of rows, or all of them
  double all_ms = -1;    // every row added
  double longest_ms = 0;
};

// Clicks item of tree as a user does, and follows the list until it has expected rows.
Listing ClickAndList(QTreeWidget* tree, QTreeWidgetItem* item, QTreeWidget* list, int expected) {
  bool screenful_painted = false;
  const PaintWatch watch(list->viewport(), [&] {
    const int rows = list->topLevelItemCount();
    screenful_painted = screenful_painted || rows >= expected ||
                        (rows > 0 && list->itemAt(QPoint(1, list->viewport()->height() - 1)) != nullptr);
  });
  tree->scrollToItem(item);
  const QPoint at = tree->visualItemRect(item).center();
  QElapsedTimer clock;
  Listing listing;
  const Beats beats = RunBeating(
      [&] {
        clock.start();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
      },
      [&] {
        const double now_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (listing.first_ms < 0 && screenful_painted) listing.first_ms = now_ms;
        if (listing.all_ms < 0 && list->topLevelItemCount() == expected) listing.all_ms = now_ms;
        return listing.first_ms >= 0 && listing.all_ms >= 0;
      });
  listing.longest_ms = beats.longest_ms;
  return listing;
}

// Child: clicks the groups of 20,000 in turn, each round also a catalog genre and the idle window.
int RunGroups(int rounds) {
  apptest::ProgramWindows windows;
  TForm1& form = windows.Form;
  form.PlaylistSources = {AWC_WIDE_GROUPS_PLAYLIST};
  windows.Start();
  windows.Log.hide();
  RunUntilShown(form);
  RunBeating([&] { windows.SelectTab(QStringLiteral("TV")); }, [&] { return PlaylistNode(form) != nullptr; });
  QTreeWidgetItem* node = PlaylistNode(form);
  if (node == nullptr) {
    std::fprintf(stderr, "the playlist's node did not show\n");
    return 1;
  }
  node->setExpanded(true);
  QTreeWidget* tree = form.TVsTreeView;
  QTreeWidget* list = form.TVsSkinListView;
  QTreeWidgetItem* genre = tree->topLevelItem(0);
  int genre_rows = 0;
  for (int round = 0; round < rounds; ++round) {
    QTreeWidgetItem* group = node->child(round % node->childCount());
    const Listing listed = ClickAndList(tree, group, list, kGroupChannels);
    const QTreeWidgetItem* last = list->topLevelItem(list->topLevelItemCount() - 1);
    if (listed.all_ms < 0 || list->topLevelItem(0)->text(1) != group->text(0) ||
        last->text(1) != group->text(0)) {
      std::fprintf(stderr, "the list did not show the %d channels of %s\n", kGroupChannels,
                   group->text(0).toUtf8().constData());
      return 1;
    }
    if (genre_rows == 0) {
      // The genre's rows are all added by the click's handler, whose count tells what to wait for.
      tree->setCurrentItem(genre);
      genre_rows = list->topLevelItemCount();
      tree->setCurrentItem(group);
    }
    const Listing catalog = ClickAndList(tree, genre, list, genre_rows);
    QElapsedTimer idle_clock;
    const auto idle_ms = static_cast<qint64>(listed.all_ms);
    const Beats idle =
        RunBeating([&] { idle_clock.start(); }, [&] { return idle_clock.elapsed() >= idle_ms; });
    std::printf("figures: %.2f %.2f %.2f %.2f %.2f %.2f\n", listed.first_ms, listed.all_ms, listed.longest_ms,
                catalog.first_ms, catalog.longest_ms, idle.longest_ms);
  }
  return 0;
}

// Parent: runs a child and gives its "figures:" lines, with the steady clock's instant before it
// was launched; the child's other lines go on to the terminal.
std::vector<std::vector<double>> RunChild(const std::string& arguments, qint64* launched_ns = nullptr) {
  const std::string command = "exec /proc/" + std::to_string(getpid()) + "/exe " + arguments;
  if (launched_ns) *launched_ns = SteadyNs();
  std::FILE* child = popen(command.c_str(), "r");
  std::vector<std::vector<double>> figures;
  char line[512];
  while (child != nullptr && std::fgets(line, sizeof line, child) != nullptr) {
    if (std::strncmp(line, "figures:", 8) != 0) {
      std::fputs(line, stdout);
      continue;
    }
    std::vector<double> values;
    for (char* at = line + 8; *at != '\0' && *at != '\n';) {
      char* end = nullptr;
      values.push_back(std::strtod(at, &end));
      if (end == at) break;
      at = end;
    }
    figures.push_back(values);
  }
  if (child == nullptr || pclose(child) != 0) {
    std::fprintf(stderr, "the child \"%s\" failed\n", arguments.c_str());
    std::exit(1);
  }
  return figures;
}

const char* Met(bool met) { return met ? "met" : "missed"; }

int RunParent(int rounds) {
  // A start not counted: the program's files come into the page cache for all the rounds alike.
  RunChild("--start without 0");
  std::vector<double> shown_with, shown_without, block_with, block_without, node_ms, rss_with, rss_without,
      peak_with;
  std::printf(
      "start round  shown ms (with / without)  longest block ms (with / without)  node shown ms  "
      "resident MiB (with / without)\n");
  for (int round = 1; round <= rounds; ++round) {
    qint64 launched_ns = 0;
    const std::vector<double> with = RunChild("--start with 0", &launched_ns).at(0);
    shown_with.push_back(static_cast<double>(static_cast<qint64>(with[0]) - launched_ns) / 1e6);
    const std::vector<double> without =
        RunChild("--start without " + std::to_string(static_cast<qint64>(with[2])), &launched_ns).at(0);
    shown_without.push_back(static_cast<double>(static_cast<qint64>(without[0]) - launched_ns) / 1e6);
    block_with.push_back(with[1]);
    block_without.push_back(without[1]);
    node_ms.push_back(with[2]);
    rss_with.push_back(with[3]);
    rss_without.push_back(without[3]);
    peak_with.push_back(with[4]);
    std::printf("%11d  %10.0f / %-12.0f  %16.1f / %-15.1f  %13.0f  %13.1f / %.1f\n", round, shown_with.back(),
                shown_without.back(), block_with.back(), block_without.back(), node_ms.back(),
                rss_with.back(), rss_without.back());
  }

  std::printf(
      "\ngroup round  first screenful ms  all 20,000 ms  longest block ms  "
      "genre: shown ms  longest ms  idle: longest ms\n");
  std::vector<double> first, all, block, genre_first, genre_block, idle;
  int round = 0;
  for (const std::vector<double>& f : RunChild("--group " + std::to_string(rounds))) {
    first.push_back(f.at(0));
    all.push_back(f.at(1));
    block.push_back(f.at(2));
    genre_first.push_back(f.at(3));
    genre_block.push_back(f.at(4));
    idle.push_back(f.at(5));
    std::printf("%11d  %18.1f  %13.0f  %16.1f  %15.1f  %10.1f  %16.1f\n", ++round, f[0], f[1], f[2], f[3],
                f[4], f[5]);
  }

  const double shown = Median(shown_with), shown_base = Median(shown_without);
  const double longest = Median(block_with), longest_base = Median(block_without);
  const double extra = Median(rss_with) - Median(rss_without);
  std::printf("\nmedians of %d rounds:\n", rounds);
  std::printf(
      "start to window shown:         %7.0f ms with the playlist, %7.0f ms without: ratio %.2f; "
      "goal at most %.0f ms: %s\n",
      shown, shown_base, shown / shown_base, kShownGoalMs, Met(shown <= kShownGoalMs));
  std::printf(
      "longest block until its node:  %7.1f ms with the playlist, %7.1f ms without: ratio %.2f "
      "(worst %.1f); node shown %.0f ms after the window; goal at most %.0f ms: %s\n",
      longest, longest_base, longest / longest_base, *std::max_element(block_with.begin(), block_with.end()),
      Median(node_ms), kFrameMs, Met(longest <= kFrameMs));
  std::printf(
      "resident memory:               %7.1f MiB with the playlist, %7.1f MiB without: %.1f MiB more "
      "(%.1f MiB more at the peak); goal at most %.0f MiB more: %s\n",
      Median(rss_with), Median(rss_without), extra, Median(peak_with) - Median(rss_without), kMemoryGoalMiB,
      Met(extra <= kMemoryGoalMiB));
  const double first_ms = Median(first), block_ms = Median(block);
  std::printf(
      "group of 20,000 clicked:       first screenful %.1f ms (genre's rows %.1f ms: ratio %.1f), all "
      "%.0f ms; goal at most %.0f ms: %s\n",
      first_ms, Median(genre_first), first_ms / Median(genre_first), Median(all), kFirstScreenGoalMs,
      Met(first_ms <= kFirstScreenGoalMs));
  std::printf(
      "longest block while it fills:  %7.1f ms (worst %.1f), genre's %.1f ms, idle window's %.1f ms: "
      "ratio to idle %.2f; goal at most %.0f ms: %s\n",
      block_ms, *std::max_element(block.begin(), block.end()), Median(genre_block), Median(idle),
      block_ms / Median(idle), kFrameMs, Met(block_ms <= kFrameMs));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--start") == 0) {
    QApplication app(argc, argv);
    return RunStart(std::strcmp(argv[2], "with") == 0, std::atoll(argv[3]));
  }
  if (argc == 3 && std::strcmp(argv[1], "--group") == 0) {
    QApplication app(argc, argv);
    return RunGroups(std::max(1, std::atoi(argv[2])));
  }
  return RunParent(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
}
