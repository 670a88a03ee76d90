// awc-service as its own process: killed with SIGKILL under load it keeps every answered message;
// it stops cleanly on SIGTERM; --list prints what is stored; --wait-ready waits for it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "core/TVArrUnit.h"
#include "core/TVArrUnit3.h"
#include "data/TVSerializeUnit.h"
#include "service/ConnectionLoop.h"
#include "service/FeedbackStoreFactory.h"
#include "service/ServiceServer.h"
#include "tests/service/ServiceTestClient.h"
#include "tests/support/FreePort.h"
#include "tests/support/WaitUntil.h"

extern char** environ;

namespace awc::service {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kComment = std::string(kScriptDirectory) + "comment.php";

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs awc-service with args, standard error into a file; returns its exit code, or -signal.
int RunToEnd(const std::vector<std::string>& args, std::string* output = nullptr);

class ServiceProcess {
 public:
  explicit ServiceProcess(const fs::path& folder, std::vector<std::string> extraArgs = {})
      : folder_(folder), log_(folder / "service.log") {
    std::vector<std::string> args{"--port", "0", "--database", Database().string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    pid_ = Spawn(args, log_, nullptr);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (port_ == 0 && std::chrono::steady_clock::now() < deadline) {
      std::string text = ReadFile(log_);
      if (auto at = text.find("127.0.0.1:");
          at != std::string::npos && text.find('\n', at) != std::string::npos) {
        port_ = std::stoi(text.substr(at + 10));
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
  }
  ~ServiceProcess() {
    if (pid_ > 0) Signal(SIGKILL);
  }

  // Sends signal to the running process.
  void Send(int signal) { kill(pid_, signal); }
  // Sends signal and returns how the process ended: its exit code, or -signal.
  int Signal(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  static pid_t Spawn(const std::vector<std::string>& args, const fs::path& errorFile,
                     const fs::path* outFile) {
    std::vector<std::string> all{AWC_SERVICE_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFile)
      posix_spawn_file_actions_addopen(&actions, 1, outFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
  }

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  fs::path Database() const { return folder_ / "feedback.sqlite"; }
  std::string Log() const { return ReadFile(log_); }

 private:
  fs::path folder_;
  fs::path log_;
  pid_t pid_ = 0;
  int port_ = 0;
};

int RunToEnd(const std::vector<std::string>& args, std::string* output) {
  fs::path folder = fs::temp_directory_path();
  fs::path out = folder / ("awc-service-out-" + std::to_string(getpid()));
  fs::path err = folder / ("awc-service-err-" + std::to_string(getpid()));
  pid_t pid = ServiceProcess::Spawn(args, err, &out);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = ReadFile(out);
  fs::remove(out);
  fs::remove(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

using awc_test::FreePort;

// The processor time, user and system, that process pid has used so far.
std::chrono::milliseconds ProcessorTime(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // from the third field on
  std::string field;
  long long ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stoll(field);  // utime and stime
  }
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string CommentBody(const std::string& name, const std::string& comment) {
  TVArr3 table;
  table.AddValue("name", name);
  table.AddValue("email", "e@example.org");
  table.AddValue("comment", comment);
  table.AddValue("ver", "1.102");
  return "comment=" + testing::FormEncode(TVSerialize().Serialize(table, "a"));
}

class ServiceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "awc-service-process-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(ServiceProcessTest, KeepsEveryAnsweredMessageWhenKilledUnderLoad) {
  ServiceProcess service(folder_);
  ASSERT_GT(service.Port(), 0) << service.Log();

  std::mutex lock;
  std::vector<std::string> answered;  // names the service answered with 2xx
  std::vector<std::thread> clients;
  for (int c = 0; c < 20; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", service.Port());
      client.set_read_timeout(5s);
      for (int i = 0;; ++i) {
        std::string name = std::to_string(c) + "-" + std::to_string(i);
        auto result = client.Post(kComment, CommentBody(name, "load"), "application/x-www-form-urlencoded");
        if (!result) return;  // the service is gone
        if (result->status / 100 == 2) {
          std::lock_guard guard(lock);
          answered.push_back(name);
        }
      }
    });
  }
  // Killed once 400 have been answered; the clients end when the service is gone.
  const bool loaded = awc_test::WaitUntil(
      [&] {
        std::lock_guard guard(lock);
        return answered.size() >= 400;
      },
      60s);
  EXPECT_EQ(service.Signal(SIGKILL), -SIGKILL);
  for (auto& client : clients) client.join();
  EXPECT_TRUE(loaded) << "only " << answered.size() << " answered within a minute";

  std::unique_ptr<FeedbackStore> store = OpenFeedbackStore(service.Database().string());
  std::set<std::string> stored;
  store->ForEach([&stored](const StoredFeedback& row) { stored.insert(row.message.name); });
  std::size_t missing = 0;
  for (const auto& name : answered) missing += stored.count(name) == 0;
  EXPECT_EQ(missing, 0u) << "of " << answered.size() << " answered, " << stored.size() << " stored";
}

// Out of descriptors, with more clients waiting than it can hold (what `ulimit -n 1024` gives it),
// the service neither spins on the connections it cannot take nor stops answering the ones it
// has, and takes new ones once those go.
TEST_F(ServiceProcessTest, OutOfDescriptorsItWaitsWithoutSpinningAndRecovers) {
  RaiseOpenFileLimit();  // for this test's 2,000 clients
  ServiceProcess service(folder_);
  ASSERT_GT(service.Port(), 0) << service.Log();
  // Both limits, so that the service's raising its soft one to its hard one gains nothing.
  const rlimit limit{1024, 1024};
  ASSERT_EQ(prlimit(service.Pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
  const std::string request = "GET " + std::string(kScriptDirectory) + "init.php HTTP/1.1\r\nHost: a\r\n\r\n";
  auto answers = [](const testing::RawConnection& client) {
    return CountOf(client.Received(), "HTTP/1.1 405 ");
  };
  // One client is served before the others come (its answer's code paths, the sanitizers' checks
  // of them included, have then run while descriptors were there for them).
  std::vector<std::unique_ptr<testing::RawConnection>> clients;
  clients.push_back(std::make_unique<testing::RawConnection>(service.Port()));
  testing::RawConnection& kept = *clients.front();
  ASSERT_TRUE(kept.Send(request));
  while (answers(kept) < 1 && kept.Receive(5s)) {
  }
  ASSERT_EQ(answers(kept), 1u) << kept.Received();
  for (int i = 1; i < 2000; ++i) clients.push_back(std::make_unique<testing::RawConnection>(service.Port()));
  ASSERT_TRUE(awc_test::WaitUntil([&] { return service.Log().find("cannot accept") != std::string::npos; }))
      << service.Log();

  // The interval observed: a second of holding more clients than descriptors. Spinning on the
  // listening socket took one and a half cores.
  const auto processorBefore = ProcessorTime(service.Pid());
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  const auto wall =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const auto used = ProcessorTime(service.Pid()) - processorBefore;
  EXPECT_LT(used, wall / 4) << "processor " << used.count() << " ms in " << wall.count() << " ms";
  EXPECT_EQ(CountOf(service.Log(), "cannot accept"), 1u) << service.Log();

  // The connection it took first is answered meanwhile.
  for (std::size_t sent = 2; sent <= 6 && kept.Send(request); ++sent) {
    while (answers(kept) < sent && kept.Receive(5s)) {
    }
  }
  EXPECT_EQ(answers(kept), 6u) << kept.Received();

  clients.clear();
  int status = 0;
  EXPECT_TRUE(awc_test::WaitUntil([&] {
    status = testing::PostForm(service.Port(), kComment, CommentBody("after", "descriptors")).status;
    return status == 200;
  })) << status;
  EXPECT_NE(service.Log().find("accepting connections again"), std::string::npos) << service.Log();
}

TEST_F(ServiceProcessTest, StopsOnSigtermAndListsWhatItStored) {
  ServiceProcess service(folder_);
  ASSERT_GT(service.Port(), 0) << service.Log();
  EXPECT_EQ(RunToEnd({"--wait-ready", "--port", std::to_string(service.Port())}), 0);
  ASSERT_EQ(testing::PostForm(service.Port(), kComment, CommentBody("guest", "Hi")).status, 200);
  ASSERT_EQ(testing::PostForm(service.Port(), kComment, CommentBody("tab\there", "two\r\nlines")).status,
            200);
  ASSERT_EQ(testing::PostForm(service.Port(), kComment, "comment=abc").status, 400);
  EXPECT_EQ(service.Signal(SIGTERM), 0);

  // One line per request; the reader's complaints about the bad text sit on that request's line.
  std::vector<std::string> requestLines;
  std::istringstream log(service.Log());
  for (std::string line; std::getline(log, line);) {
    if (line.find(" /airwaveconsole/e/") != std::string::npos) requestLines.push_back(line);
  }
  // A line is written once its answer has gone out, so two requests in quick succession may log
  // in either order.
  ASSERT_EQ(requestLines.size(), 3u) << service.Log();
  const auto refused = std::find_if(requestLines.begin(), requestLines.end(), [](const std::string& line) {
    return line.find(" POST /airwaveconsole/e/comment.php 400 in=11 ") != std::string::npos;
  });
  ASSERT_NE(refused, requestLines.end()) << service.Log();
  EXPECT_NE(refused->find("reader: "), std::string::npos) << *refused;
  EXPECT_NE(service.Log().find("stopping on SIGTERM"), std::string::npos);

  std::string listing;
  ASSERT_EQ(RunToEnd({"--list", "--database", service.Database().string()}, &listing), 0);
  std::vector<std::string> lines;
  std::istringstream stream(listing);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << listing;
  EXPECT_EQ(lines[0], "id\treceived\taddress\tver\tname\temail\tcomment");
  EXPECT_TRUE(lines[1].starts_with("1\t")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("\t127.0.0.1\t1.102\tguest\te@example.org\tHi")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with("\ttab\\there\te@example.org\ttwo\\r\\nlines")) << lines[2];
}

// The message for starting clients comes from the config file, read again on SIGHUP; a file that
// no longer reads keeps the settings in force, and the log says which.
TEST_F(ServiceProcessTest, ReloadsItsConfigurationOnSighup) {
  const fs::path config = folder_ / "service.conf";
  std::ofstream(config) << "message = before\n";
  ServiceProcess service(folder_, {"--config", config.string()});
  ASSERT_GT(service.Port(), 0) << service.Log();
  auto message = [&service] {
    auto reply = testing::PostForm(service.Port(), std::string(kScriptDirectory) + "init.php", "ver=1.102");
    auto map = testing::ReadInitReply(reply.body);
    return map ? map->GetValue("msg") : "no reply";
  };
  // Waits (10 s at most) until the log holds text, as the service handles a signal on its own time.
  auto waitForLog = [&service](const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (service.Log().find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    return service.Log().find(text) != std::string::npos;
  };
  EXPECT_EQ(message(), "before");

  std::ofstream(config) << "message = after\nthreads = 3\n";
  service.Send(SIGHUP);
  ASSERT_TRUE(waitForLog("reloaded the configuration on SIGHUP; unchanged until a restart: threads"))
      << service.Log();
  EXPECT_EQ(message(), "after");

  std::ofstream(config) << "message = broken\nport = none\n";
  service.Send(SIGHUP);
  ASSERT_TRUE(waitForLog("configuration not reloaded on SIGHUP")) << service.Log();
  EXPECT_NE(service.Log().find("service.conf:2: port"), std::string::npos) << service.Log();
  EXPECT_EQ(message(), "after");
  EXPECT_EQ(service.Signal(SIGTERM), 0);
}

TEST_F(ServiceProcessTest, WaitReadyFailsWhenNothingAnswersAndListNeedsADatabase) {
  int port = FreePort();
  EXPECT_EQ(RunToEnd({"--wait-ready", "--port", std::to_string(port), "--wait-seconds", "0"}), 1);
  EXPECT_EQ(RunToEnd({"--list", "--database", (folder_ / "none.sqlite").string()}), 1);
  EXPECT_FALSE(fs::exists(folder_ / "none.sqlite"));
  EXPECT_EQ(RunToEnd({"--port", "bad"}), 2);
}

}  // namespace
}  // namespace awc::service
