// The main window's start-up sequence Init with the built-in catalogs and the service check against
// an in-process service, against the baseline of only creating the program's windows. Also prints
// the start-up seconds that Init writes into the log window's Edit1.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/DumpFormUnit.h"
#include "app/LogFormUnit.h"
#include "app/Unit1.h"
#include "bench/data/BenchRatio.h"
#include "data/initUnit.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "platform/resources/BuiltinResources.h"
#include "playback/MediaPlayerOldVersionDialogFormUnit.h"
#include "tests/app/RecordingAudio.h"
#include "tests/service/InProcessService.h"

namespace {

// The program's windows, made in the program's order; the radio engine is the suites' recording
// one, since the audio library opens its device only once per process.
struct Windows {
  Windows() {
    form.StationStorePath = data_home.path().toStdString() + "/stations.sqlite";
    form.Audio = std::make_unique<apptest::RecordingAudio>();
    form.LinkSkins(skins);
    form.LeaveFeedbackForm = &feedback;
    form.MediaPlayerOldVersionDialogForm = &oldVersionDialog;
    form.LogForm = &log;
  }
  QTemporaryDir data_home;  // the user's stations of this run only
  TForm1 form;
  QDialog feedback{&form};
  TMediaPlayerOldVersionDialogForm oldVersionDialog{&form};
  TDumpForm skins;
  TLogForm log;
};

std::string lastMessage;

void BM_CreateWindows(benchmark::State& state) {
  for (auto _ : state) {
    auto windows = std::make_unique<Windows>();
    benchmark::DoNotOptimize(windows.get());
    state.PauseTiming();
    windows.reset();
    state.ResumeTiming();
  }
}

void BM_CreateWindowsAndInit(benchmark::State& state) {
  double edit1Seconds = 0;
  for (auto _ : state) {
    auto windows = std::make_unique<Windows>();
    windows->form.Init();
    state.PauseTiming();
    edit1Seconds = QLocale().toDouble(windows->log.Edit1->text());
    windows.reset();
    state.ResumeTiming();
  }
  if (!lastMessage.empty()) state.SkipWithError(lastMessage.c_str());
  state.counters["Edit1_s"] = edit1Seconds;
}

BENCHMARK(BM_CreateWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateWindowsAndInit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::RegisterBuiltinResources();
  awc::service::testing::InProcessService service;
  Settings().SetValue("scriptPath", service.ScriptPath());
  platform::SetMessageSink([](platform::MessageBoxKind, const std::string& text) { lastMessage = text; });
  return RunBenchmarksWithRatios(argc, argv,
                                 {{"BM_CreateWindowsAndInit", "BM_CreateWindows", "Init well under 100 ms"}});
}
