// The engines on a network that misbehaves: the table of faults both engines are played through,
// and the run of one case against an engine, on the test network of fault_network.sh (the test
// runs on its player side; the station's server on the other). What is measured is printed, one
// line a case; the issue's limits are checked by the caller's expectations on the result.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace awc_test {

// An outage: the link gone for a while in one of the ways a listener meets.
enum class Outage {
  kNone,
  kBlackhole,           // every packet dropped, no reset, while playing
  kUnreachableAtStart,  // the server's address has no route when Play is pressed
  kDnsDownAtStart,      // the station's name does not resolve when Play is pressed
  kSuspended,           // the player's process stopped (SIGSTOP) and continued, as in a suspend
};

struct NetworkFaultCase {
  const char* name;
  int loss_percent = 0;  // random drops, each way
  int delay_ms = 0;      // each way, with jitter_ms either side
  int jitter_ms = 0;
  double link_share = 0;  // the link's rate as a share of the stream's bit rate; 0: unlimited
  int play_s = 0;         // how long the lasting faults above are played through
  Outage outage = Outage::kNone;
  int outage_s = 0;
  bool no_gap = false;     // nothing may go missing from what is heard or seen
  int back_within_ms = 0;  // sound or pictures again at most this long after the link's return
};

// The short cases the suites run; the long ones (a 120 s outage, 60 s of suspend, ten minutes of
// loss) are the bench's. A link back after an outage at the start is found by the engines' slow
// retry, which comes every 15 s, hence the longer limit there.
const std::vector<NetworkFaultCase>& ShortNetworkFaultCases();

void PrintTo(const NetworkFaultCase& fault, std::ostream* out);

// The case's name as a test's: letters, digits and underscores.
std::string NetworkFaultCaseName(const ::testing::TestParamInfo<NetworkFaultCase>& param);

// What one case showed.
struct NetworkFaultResult {
  double longest_gap_ms = 0;       // the longest time without progress once it had started
  double back_after_ms = -1;       // from the link's return to progress again; -1: no outage or never
  double first_notice_ms = -1;     // from an outage's start to the first status shown; -1: none
  double reconnect_after_ms = -1;  // from a blackhole's start to the engine's first new connect
  std::string statuses;            // what the status showed from the fault on
  int connections = 0;             // connections opened to the server during the case
  int threads_left = 0;            // threads, sockets and resident KiB more than before Play,
  int sockets_left = 0;            // once Stop has settled
  long memory_left_kib = 0;
};

// One engine as the case runner drives it; every call on the main thread.
class EngineUnderTest {
 public:
  virtual ~EngineUnderTest() = default;
  virtual void Play(const std::string& url) = 0;
  virtual void Stop() = 0;
  // Runs the event loop for about ms.
  virtual void Pump(int ms) = 0;
  // Whether sound or pictures came since the previous call.
  virtual bool Progressed() = 0;
  // The status shown now (a notice's text, a status text), empty when nothing new is shown.
  virtual std::string NewStatus() = 0;
};

// The test network's side of things, from the environment fault_network.sh gives the test.
class FaultNetwork {
 public:
  // Whether the test runs inside fault_network.sh.
  static bool Present();
  static std::string ServerAddress();
  static std::string StationName();
  static std::string Folder();
  // fault_network.sh's calls: "fault loss 5", "connections 8000"; returns what it printed, and
  // fails the test when it fails.
  // While it runs, meanwhile is called over and over (the call waits idle without one).
  static std::string Call(const std::string& arguments, const std::function<void()>& meanwhile = {});
  // Starts words on the server's side and leaves it running; Stop ends it.
  static pid_t StartOnServer(const std::vector<std::string>& words);
  static void Stop(pid_t process);
  static int Connections(int port, const std::function<void()>& meanwhile = {});
  // Stops this process for seconds and returns once it is continued.
  static void SuspendSelf(int seconds);
};

// Plays url through one case; stream_bytes_per_s is the station's rate (for link_share), port
// the server's (for the connections). Prints the case's line.
NetworkFaultResult RunNetworkFaultCase(const NetworkFaultCase& fault, EngineUnderTest& engine,
                                       const std::string& url, double stream_bytes_per_s, int port);

int ThreadCount();
int OpenSockets();
long ResidentKib();

}  // namespace awc_test
