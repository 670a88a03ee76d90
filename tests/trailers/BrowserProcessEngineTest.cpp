// The browser engine's process as the control sees it when things go wrong: an engine that cannot
// start, one that ends under a page, and one whose program is killed. The control says why, never
// waits for an answer that cannot come, and starts a fresh engine on the next call.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser/BrowserProcessEngine.h"
#include "platform/browser/TWebBrowser.h"
#include "tests/trailers/BrowserTestSupport.h"

namespace {

using trailers_test::BrowserEngineProcesses;
using trailers_test::Evaluate;
using trailers_test::IsGone;
using trailers_test::WaitUntil;

struct EngineThatCannotRun {
  const char* name;
  QString program;
  std::string reason;
};

class BrowserProcessEngineFailure : public testing::TestWithParam<EngineThatCannotRun> {};

TEST_P(BrowserProcessEngineFailure, SaysWhyAndAnswersScriptsWithNothing) {
  QWidget parent;
  platform::BrowserProcessEngine engine(&parent, GetParam().program);
  std::optional<QString> answer;
  engine.RunScript(QStringLiteral("1+1"), [&](const QString& value) { answer = value; });
  ASSERT_TRUE(WaitUntil([&] { return engine.Stopped().has_value() && answer.has_value(); }));
  EXPECT_EQ(*answer, QString());
  EXPECT_NE(engine.Stopped()->toStdString().find(GetParam().reason), std::string::npos)
      << engine.Stopped()->toStdString();
  try {
    engine.Navigate(QUrl(QStringLiteral("about:blank")));
    ADD_FAILURE() << "Navigate on a stopped engine did not throw";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), engine.Stopped()->toStdString());
  }
  // Later scripts answer nothing too, from the event loop.
  std::optional<QString> late;
  engine.RunScript(QStringLiteral("2"), [&](const QString& value) { late = value; });
  EXPECT_FALSE(late.has_value());
  ASSERT_TRUE(WaitUntil([&] { return late.has_value(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BrowserProcessEngineFailure,
    testing::Values(EngineThatCannotRun{"Missing", QStringLiteral("/nonexistent/awc-browser-engine"),
                                        "could not be started"},
                    EngineThatCannotRun{"EndsAtOnce", QStringLiteral("/bin/false"),
                                        "has ended unexpectedly (exit code 1)"},
                    // The engine's program without the channel it expects.
                    EngineThatCannotRun{"NoChannel", QStringLiteral("/bin/true"), "has ended unexpectedly"}),
    [](const testing::TestParamInfo<EngineThatCannotRun>& param) { return param.param.name; });

TEST(BrowserEngineProgram, IsFoundWhereTheBuildPutIt) {
  const QString path = platform::BrowserEngineProgramPath();
  EXPECT_TRUE(path.endsWith(QLatin1String("/awc-browser-engine"))) << path.toStdString();
  EXPECT_TRUE(QFile::exists(path));
}

class TWebBrowserEngineProcess : public trailers_test::BrowserWindowTest {};

TEST_F(TWebBrowserEngineProcess, AnEngineThatEndsIsReportedAndStartedAfresh) {
  THTMLWindow& page = ShowPage("<script>marker='first'</script>");
  ASSERT_EQ(Evaluate(page, "marker"), "first");
  const std::vector<pid_t> engines = BrowserEngineProcesses(getpid());
  ASSERT_EQ(engines.size(), 1u);
  ::kill(engines.front(), SIGKILL);
  // Reads stop answering; the next call says why the engine went.
  ASSERT_TRUE(WaitUntil([&] {
    try {
      browser->Document().write("<script>marker='second'</script>");
      return false;
    } catch (const EBrowserError& error) {
      EXPECT_STREQ(error.what(), "The browser engine has ended unexpectedly (it crashed)");
      return true;
    }
  }));
  EXPECT_THROW(page.Member("marker"), EBrowserError);
  // The call after that starts a new engine, whose page answers.
  browser->Refresh();
  browser->Document().write("<script>marker='third'</script>");
  EXPECT_EQ(Evaluate(page, "marker"), "third");
  EXPECT_TRUE(IsGone(engines.front()));
  EXPECT_EQ(BrowserEngineProcesses(getpid()).size(), 1u);
}

TEST_F(TWebBrowserEngineProcess, TheEngineEndsWithTheControl) {
  ASSERT_EQ(Evaluate(ShowPage("<p>x</p>"), "1"), "1");
  const std::vector<pid_t> engines = BrowserEngineProcesses(getpid());
  ASSERT_EQ(engines.size(), 1u);
  delete browser;
  browser = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return IsGone(engines.front()); }));
}

TEST(BrowserEngineProcess, EndsWhenTheProgramIsKilled) {
  // This test program again, as a program that shows a page and is then killed.
  QProcess program;
  program.setProgram(QCoreApplication::applicationFilePath());
  program.setArguments({QStringLiteral("--show-a-page-until-killed")});
  program.start();
  std::string line;
  ASSERT_TRUE(WaitUntil([&] {
    if (program.canReadLine()) line = program.readLine().trimmed().toStdString();
    return line.starts_with("engine ") || program.state() == QProcess::NotRunning;
  })) << "the program never showed its page";
  ASSERT_TRUE(line.starts_with("engine ")) << line;
  const pid_t engine = std::stoi(line.substr(7));
  ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
  program.waitForFinished(10000);
  EXPECT_TRUE(WaitUntil([&] { return IsGone(engine); }));
}

}  // namespace
