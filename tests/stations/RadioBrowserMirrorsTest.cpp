/*
 * Checks how the list of directory servers is found, shuffled, overridden and reordered, without
 * asking real DNS. A fake resolver hands fixed SRV targets to the discovery function or to the
 * mirrors object and records what it was asked, so a test can judge both the addresses that come
 * out and the number of lookups made. Random engines get fixed seeds, so a failure can be
 * repeated. The override cases work on a real environment variable of the test process, which
 * their fixture removes after each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "stations/RadioBrowserMirrors.h"

namespace {

using awc::stations::SrvTarget;

class FakeResolver : public awc::stations::SrvResolver {
 public:
  explicit FakeResolver(std::vector<SrvTarget> targets) : targets_(std::move(targets)) {}
  std::vector<SrvTarget> LookupSrv(const std::string& name) override {
    ++lookups;
    asked = name;
    return targets_;
  }
  // Atomic because one test calls InOrder() from four threads, and the lookup may run on whichever
  // of them comes first.
  std::atomic<int> lookups{0};
  std::string asked;

 private:
  std::vector<SrvTarget> targets_;
};

// Discovery shuffles its result, so tests compare it as a set. A set would also hide duplicates,
// which is why the size is checked separately.
std::set<std::string> AsSet(const std::vector<std::string>& list) { return {list.begin(), list.end()}; }

TEST(RadioBrowserDiscovery, TakesTheSrvTargetsOnceEachAsHttpsAddresses) {
  // The name de1 comes twice, with and without the DNS root's trailing dot and with different
  // priorities, yet must give one address: four targets become three servers. Port 443 is left out
  // as the https default, while 8443 stays in the address.
  FakeResolver resolver({{"de1.api.radio-browser.info.", 443, 1, 1},
                         {"nl1.api.radio-browser.info", 443, 1, 1},
                         {"de1.api.radio-browser.info", 443, 2, 1},
                         {"mirror.example", 8443, 1, 1}});
  std::mt19937 random(1);
  const std::vector<std::string> servers = awc::stations::DiscoverRadioBrowserServers(resolver, random);
  EXPECT_EQ(resolver.asked, "_api._tcp.radio-browser.info");
  EXPECT_EQ(servers.size(), 3u);
  EXPECT_EQ(AsSet(servers),
            (std::set<std::string>{"https://de1.api.radio-browser.info", "https://nl1.api.radio-browser.info",
                                   "https://mirror.example:8443"}));
}

TEST(RadioBrowserDiscovery, FallsBackToTheFixedListWhenDnsGivesNothing) {
  FakeResolver resolver({});
  std::mt19937 random(1);
  const std::vector<std::string> servers = awc::stations::DiscoverRadioBrowserServers(resolver, random);
  // An ASSERT, since the loop below would pass without checking anything on an empty list.
  ASSERT_GE(servers.size(), 3u);
  for (const std::string& server : servers)
    EXPECT_TRUE(server.ends_with(".api.radio-browser.info")) << server;
}

TEST(RadioBrowserDiscovery, ShufflesSoThatUsersSpreadOverTheMirrors) {
  std::vector<SrvTarget> targets;
  for (int i = 0; i < 8; ++i) targets.push_back({"m" + std::to_string(i) + ".example", 443, 1, 1});
  FakeResolver resolver(targets);
  std::set<std::string> first_servers;
  for (unsigned seed = 0; seed < 64; ++seed) {
    std::mt19937 random(seed);
    first_servers.insert(awc::stations::DiscoverRadioBrowserServers(resolver, random).front());
  }
  // Eight equal mirrors and 64 seeds should bring nearly all of them to the front at some time.
  // Asking for just more than four keeps the test independent of the exact shuffle.
  EXPECT_GT(first_servers.size(), 4u);
}

TEST(RadioBrowserMirrors, DiscoversOncePerRunAndStartsWithTheMirrorThatAnswered) {
  auto resolver = std::make_shared<FakeResolver>(
      std::vector<SrvTarget>{{"a.example", 443, 1, 1}, {"b.example", 443, 1, 1}, {"c.example", 443, 1, 1}});
  const auto mirrors = awc::stations::RadioBrowserMirrors::ForRun(std::nullopt, resolver);
  std::vector<std::thread> callers;
  // The four threads race for the first discovery. If each could start its own, the lookup count
  // below would be above 1.
  for (int i = 0; i < 4; ++i) callers.emplace_back([&mirrors] { mirrors->InOrder(); });
  for (std::thread& caller : callers) caller.join();
  const std::vector<std::string> order = mirrors->InOrder();
  EXPECT_EQ(resolver->lookups, 1);
  EXPECT_EQ(mirrors->InOrder(), order);

  mirrors->MarkAnswered(order[2]);
  // The mirror that answered moves to the front and the others keep their order: x, y, z becomes
  // z, x, y.
  EXPECT_EQ(mirrors->InOrder(), (std::vector<std::string>{order[2], order[0], order[1]}));
}

TEST(RadioBrowserMirrors, AnOverrideReplacesDiscovery) {
  auto resolver = std::make_shared<FakeResolver>(std::vector<SrvTarget>{{"a.example", 443, 1, 1}});
  const auto mirrors = awc::stations::RadioBrowserMirrors::ForRun("http://127.0.0.1:9/", resolver);
  // The override comes back as given, with its trailing slash, and as the sole server.
  EXPECT_EQ(mirrors->InOrder(), std::vector<std::string>{"http://127.0.0.1:9/"});
  EXPECT_EQ(resolver->lookups, 0);
}

struct OverrideCase {
  std::optional<std::string> command_line;
  const char* variable;  // nullptr: unset
  std::optional<std::string> chosen;
};

class DirectoryOverrideTest : public testing::TestWithParam<OverrideCase> {
 protected:
  // The environment belongs to the whole process, so a value left here would reach tests that run
  // later.
  void TearDown() override { unsetenv(awc::stations::kDirectoryVariable); }
};

TEST_P(DirectoryOverrideTest, TheCommandLineWinsOverTheVariable) {
  // A null pointer and "" are different cases: the first leaves the variable unset, the second
  // sets it to an empty value. Both must count as no override, as must an empty command line
  // value, which gives way to the variable.
  if (GetParam().variable) {
    setenv(awc::stations::kDirectoryVariable, GetParam().variable, 1);
  } else {
    unsetenv(awc::stations::kDirectoryVariable);
  }
  EXPECT_EQ(awc::stations::DirectoryOverride(GetParam().command_line), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DirectoryOverrideTest,
    testing::Values(OverrideCase{std::nullopt, nullptr, std::nullopt},
                    OverrideCase{std::nullopt, "", std::nullopt},
                    OverrideCase{std::nullopt, "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
                    OverrideCase{"http://flag.example", "http://variable.example", "http://flag.example"},
                    OverrideCase{"", "http://variable.example", "http://variable.example"}));

}  // namespace
