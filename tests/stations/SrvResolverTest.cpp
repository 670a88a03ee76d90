/*
 * Tests the real SRV lookup by starting dnsmasq as a child process on a free local port and
 * pointing the resolver at it. LocalDnsServer owns the child: it starts it, reports whether it
 * still runs, and ends and reaps it in its destructor. The main test repeats the lookup until
 * records come or the server has ended, and then retries on another port. Where dnsmasq is not
 * installed, that test is skipped.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "stations/RadioBrowserMirrors.h"
#include "stations/SrvResolver.h"
#include "tests/support/FreePort.h"
#include "tests/support/WaitUntil.h"

// POSIX leaves it to the program to declare this variable. It is passed on so that the child
// inherits the test's environment.
extern char** environ;

namespace {

constexpr char kDnsmasq[] = "/usr/sbin/dnsmasq";

// Asks for a datagram port because DNS queries go over UDP, and a port free for TCP may be taken
// for UDP.
std::uint16_t FreeUdpPort() { return static_cast<std::uint16_t>(awc_test::FreePort(SOCK_DGRAM)); }

// dnsmasq on 127.0.0.1 answering the directory's SRV name from its command line alone: no
// upstream servers, no hosts file, no configuration of the machine's.
class LocalDnsServer {
 public:
  explicit LocalDnsServer(std::uint16_t port) {
    const std::string name = awc::stations::kRadioBrowserSrvName;
    std::vector<std::string> args{kDnsmasq,
                                  "--keep-in-foreground",
                                  "--conf-file=/dev/null",
                                  "--no-resolv",
                                  "--no-hosts",
                                  "--bind-interfaces",
                                  "--listen-address=127.0.0.1",
                                  "--port=" + std::to_string(port),
                                  "--pid-file=",
                                  "--srv-host=" + name + ",de1.api.radio-browser.info,443,10,5",
                                  "--srv-host=" + name + ",nl1.api.radio-browser.info,8443,20,1"};
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change or go away before
    // posix_spawn returns. The null pointer added after them marks the end of the list.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kDnsmasq, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~LocalDnsServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Reaps the child, so no zombie is left and its port has been released when the destructor
    // returns.
    waitpid(pid_, nullptr, 0);
  }
  bool Running() {
    // With WNOHANG the call returns 0 while the child runs and its pid once it has ended, which
    // also reaps it. The pid is then forgotten, since the system may reuse it and the destructor
    // would signal a stranger.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;  // it ended (port taken)
    return pid_ > 0;
  }

 private:
  pid_t pid_ = -1;
};

TEST(LibresolvSrvResolver, ReadsTheSrvRecordsOfALocalDnsServer) {
  if (!std::filesystem::exists(kDnsmasq))
    GTEST_SKIP() << kDnsmasq
                 << " is missing (Debian package dnsmasq-base): the real SRV lookup is not tested";
  std::vector<awc::stations::SrvTarget> targets;
  // A port found free can be taken by another program before dnsmasq binds it: try another.
  for (int attempt = 0; attempt < 3 && targets.empty(); ++attempt) {
    const std::uint16_t port = FreeUdpPort();
    LocalDnsServer server(port);
    awc::stations::LibresolvSrvResolver resolver({"127.0.0.1", port});
    // Lookups fail until dnsmasq has bound its port, hence the repeats. The result of the wait is
    // not needed, as the loop condition looks at the targets themselves.
    awc_test::WaitUntil([&] {
      targets = resolver.LookupSrv(awc::stations::kRadioBrowserSrvName);
      return !targets.empty() || !server.Running();
    });
  }
  ASSERT_EQ(targets.size(), 2u);
  // The records of a DNS answer have no fixed order, so they are sorted before being checked by
  // position.
  std::sort(targets.begin(), targets.end(),
            [](const auto& a, const auto& b) { return a.priority < b.priority; });
  EXPECT_EQ(targets[0].host, "de1.api.radio-browser.info");
  EXPECT_EQ(targets[0].port, 443);
  EXPECT_EQ(targets[0].priority, 10);
  EXPECT_EQ(targets[0].weight, 5);
  EXPECT_EQ(targets[1].host, "nl1.api.radio-browser.info");
  EXPECT_EQ(targets[1].port, 8443);
}

TEST(LibresolvSrvResolver, GivesNothingWhenNoNameServerAnswers) {
  // Nothing listens on a port just found free: the lookup fails at once or after its tries.
  awc::stations::LibresolvSrvResolver resolver({"127.0.0.1", FreeUdpPort()});
  EXPECT_TRUE(resolver.LookupSrv(awc::stations::kRadioBrowserSrvName).empty());
  // An address that cannot be parsed gives an empty result, just as silence does.
  awc::stations::LibresolvSrvResolver unusable({"not an address", 53});
  EXPECT_TRUE(unusable.LookupSrv(awc::stations::kRadioBrowserSrvName).empty());
}

}  // namespace
