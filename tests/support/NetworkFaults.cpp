/*
 * Drives an audio engine through network faults and measures how it copes. RunNetworkFaultCase
 * takes counts of threads, sockets, memory and connections, starts play, sets the fault through
 * the command named in FAULT_NET, clears it, and waits for steady progress before it stops the
 * engine and counts again. Faults at the start are set before Play, the others only once play is
 * steady. Watch is the one observer throughout: it pumps the engine's event loop, so the waits for
 * fault commands run its Step as their meanwhile callback, or progress and statuses would go
 * unseen for that time.
 */
#include "tests/support/NetworkFaults.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

extern char** environ;

namespace awc_test {

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Starts words[0] as a program with this process's environment and returns its pid, or -1 when it
// could not start. No PATH search is done, so words[0] must be a path. The child must be reaped by
// the caller.
pid_t Spawn(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  // posix_spawn takes writable char pointers, so argv points into this copy, which has to stay
  // unchanged until the call is done.
  std::vector<std::string> copy = words;
  for (std::string& word : copy) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t process = -1;
  if (posix_spawn(&process, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return process;
}

// Follows what the engine shows while a case runs: the longest time without progress, when
// progress came back after a moment, and the statuses in order.
class Watch {
 public:
  explicit Watch(EngineUnderTest& engine) : engine_(engine) {}

  // One turn of the event loop, then a look at the engine.
  void Step() {
    engine_.Pump(10);
    const Clock::time_point now = Clock::now();
    if (engine_.Progressed()) {
      // A gap is measured when progress returns, so one still open is not in longest_gap_ms_. The
      // first progress only starts the clock: the wait before it is no gap.
      if (started_) longest_gap_ms_ = std::max(longest_gap_ms_, MsBetween(last_progress_, now));
      started_ = true;
      last_progress_ = now;
    }
    const std::string status = engine_.NewStatus();
    if (!status.empty()) {
      if (statuses_.empty()) first_status_ = now;
      if (!statuses_.empty()) statuses_ += " | ";
      statuses_ += status;
    }
  }
  void StepFor(int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) Step();
  }
  // Steps until progress has gone on for steady_ms without a gap over max_gap_ms, or within_ms
  // passed; returns when that progress began, or nothing.
  bool StepUntilSteady(int steady_ms, int within_ms, double max_gap_ms, Clock::time_point* began) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(within_ms);
    Clock::time_point run_start{};
    bool running = false;
    while (Clock::now() < end) {
      // Step moves last_progress_ only when the engine progressed, so an unchanged value means a
      // turn without progress.
      const Clock::time_point before = last_progress_;
      Step();
      if (last_progress_ == before) {
        // A silence over the limit ends the run, and the next progress begins a new one. With a
        // limit of 250 ms and 1000 ms asked for, progress every 100 ms from 0 succeeds at 1000
        // with began at 0; a silence from 600 to 900 makes the run start again at 900.
        if (running && MsBetween(last_progress_, Clock::now()) > max_gap_ms) running = false;
        continue;
      }
      if (!running) {
        running = true;
        run_start = last_progress_;
      }
      if (MsBetween(run_start, last_progress_) >= steady_ms) {
        *began = run_start;
        return true;
      }
    }
    return false;
  }
  // From here on the gaps count, and the statuses are collected.
  void Reset() {
    longest_gap_ms_ = 0;
    statuses_.clear();
    first_status_ = {};
    // Without this the next gap would reach back to progress made before the reset. An engine that
    // has not progressed yet stays unstarted.
    if (started_) last_progress_ = Clock::now();
  }
  double LongestGapMs() const { return longest_gap_ms_; }
  const std::string& Statuses() const { return statuses_; }
  // When the first status since Reset was shown; the epoch when none was.
  Clock::time_point FirstStatus() const { return first_status_; }

 private:
  // Held by reference, so the engine must outlive the watch.
  EngineUnderTest& engine_;
  bool started_ = false;
  Clock::time_point last_progress_{};
  Clock::time_point first_status_{};
  double longest_gap_ms_ = 0;
  std::string statuses_;
};

// A gap the steady check forgives: a few output buffers or frames late.
constexpr double kSteadyGapMs = 250;
constexpr int kSteadyMs = 1000;
constexpr int kStartWithinMs = 20000;
constexpr int kDnsPort = 53;

}  // namespace

const std::vector<NetworkFaultCase>& ShortNetworkFaultCases() {
  // Rows with an outage last outage_s and are judged by their return; rows without one play for
  // play_s with the loss, delay or rate in force. Loss and delay can be combined in one row.
  static const std::vector<NetworkFaultCase> cases = {
      {.name = "loss_2", .loss_percent = 2, .play_s = 10, .no_gap = true},
      {.name = "loss_5", .loss_percent = 5, .play_s = 10, .no_gap = true},
      {.name = "loss_10", .loss_percent = 10, .play_s = 10},
      {.name = "delay_300_100", .delay_ms = 300, .jitter_ms = 100, .play_s = 10, .no_gap = true},
      {.name = "loss_5_delay_300_100",
       .loss_percent = 5,
       .delay_ms = 300,
       .jitter_ms = 100,
       .play_s = 15,
       .no_gap = true},
      {.name = "link_0.75x", .link_share = 0.75, .play_s = 20},
      {.name = "blackhole_3s", .outage = Outage::kBlackhole, .outage_s = 3, .back_within_ms = 2000},
      {.name = "blackhole_30s", .outage = Outage::kBlackhole, .outage_s = 30, .back_within_ms = 2000},
      {.name = "unreachable_at_start",
       .outage = Outage::kUnreachableAtStart,
       .outage_s = 3,
       .back_within_ms = 17000},
      {.name = "dns_down_at_start",
       .outage = Outage::kDnsDownAtStart,
       .outage_s = 3,
       .back_within_ms = 17000},
      {.name = "suspended_5s", .outage = Outage::kSuspended, .outage_s = 5, .back_within_ms = 3000},
  };
  return cases;
}

void PrintTo(const NetworkFaultCase& fault, std::ostream* out) { *out << fault.name; }

std::string NetworkFaultCaseName(const ::testing::TestParamInfo<NetworkFaultCase>& param) {
  std::string name = param.param.name;
  // GoogleTest accepts only letters, digits and underscores in these names, so link_0.75x becomes
  // link_0_75x.
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

bool FaultNetwork::Present() { return !Environment("FAULT_NET").empty(); }
std::string FaultNetwork::ServerAddress() { return Environment("FAULT_NET_SERVER"); }
std::string FaultNetwork::StationName() { return Environment("FAULT_NET_NAME"); }
std::string FaultNetwork::Folder() { return Environment("FAULT_NET_DIR"); }

// Runs the fault command with these arguments through the shell, which splits them into words, and
// returns its output, errors included. With meanwhile the wait polls and runs it between polls;
// without it the wait blocks. A failed command marks the test as failed, but the output is still
// returned.
std::string FaultNetwork::Call(const std::string& arguments, const std::function<void()>& meanwhile) {
  // The output goes to a file and the call is waited for in steps, so that the caller's watch
  // goes on while nftables and wirefilter are being told.
  static int calls = 0;
  // The counter gives each call a file of its own, so a call never reads another's output.
  const std::string output_file = Folder() + "/call-" + std::to_string(++calls) + ".out";
  const pid_t process =
      Spawn({"/bin/sh", "-c", Environment("FAULT_NET") + " " + arguments + " >" + output_file + " 2>&1"});
  // -1 does not count as a normal exit, so a process that never started fails the check below.
  int status = -1;
  while (process > 0 && ::waitpid(process, &status, meanwhile ? WNOHANG : 0) == 0) meanwhile();
  std::ifstream in(output_file);
  std::stringstream output;
  output << in.rdbuf();
  in.close();
  std::filesystem::remove(output_file);
  EXPECT_TRUE(process > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << arguments << ": " << output.str();
  return output.str();
}

pid_t FaultNetwork::StartOnServer(const std::vector<std::string>& words) {
  std::vector<std::string> command = {Environment("FAULT_NET"), "server"};
  command.insert(command.end(), words.begin(), words.end());
  const pid_t process = Spawn(command);
  EXPECT_GT(process, 0) << "cannot start " << words.front() << " on the server's side";
  return process;
}

void FaultNetwork::Stop(pid_t process) {
  // kill gives such numbers a wider meaning: 0 signals the whole process group and -1 every
  // process it may reach, so a failed start must not get that far.
  if (process <= 0) return;
  ::kill(process, SIGTERM);
  ::waitpid(process, nullptr, 0);
}

int FaultNetwork::Connections(int port, const std::function<void()>& meanwhile) {
  const std::string count = Call("connections " + std::to_string(port), meanwhile);
  // No output counts as 0; anything else has to begin with a number, since stoi throws otherwise.
  return count.empty() ? 0 : std::stoi(count);
}

void FaultNetwork::SuspendSelf(int seconds) {
  // The child stops this process at once; this waits for it, so it returns once continued.
  const pid_t helper =
      Spawn({Environment("FAULT_NET"), "suspend", std::to_string(::getpid()), std::to_string(seconds)});
  ASSERT_GT(helper, 0);
  int status = 0;
  ::waitpid(helper, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

int ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

int OpenSockets() {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor closed since it was listed gives an empty path through the error code instead
    // of an exception, and counts as 0.
    count += std::filesystem::read_symlink(entry.path(), error).string().starts_with("socket:");
  }
  return count;
}

long ResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Skips the six characters of the label; stol passes over the blanks and stops at the unit, so
    // "VmRSS:  51200 kB" gives 51200.
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

NetworkFaultResult RunNetworkFaultCase(const NetworkFaultCase& fault, EngineUnderTest& engine,
                                       const std::string& url, double stream_bytes_per_s, int port) {
  NetworkFaultResult result;
  // These counts must come before Play, as what is left over at the end is measured against them.
  const int threads_before = ThreadCount();
  const int sockets_before = OpenSockets();
  const long memory_before = ResidentKib();
  const int connections_before = FaultNetwork::Connections(port);
  Watch watch(engine);
  const auto call = [&](const std::string& arguments) {
    FaultNetwork::Call(arguments, [&] { watch.Step(); });
  };
  Clock::time_point link_back{};
  Clock::time_point back{};
  bool came_back = false;

  const bool at_start =
      fault.outage == Outage::kUnreachableAtStart || fault.outage == Outage::kDnsDownAtStart;
  // There is no Reset on this path, so the result holds the statuses from the start of the fault
  // on.
  if (at_start) {
    call(fault.outage == Outage::kDnsDownAtStart ? "fault dns-down" : "fault unreachable");
    engine.Play(url);
    watch.StepFor(fault.outage_s * 1000);
    call("fault clear");
    link_back = Clock::now();
    // Waits 5 s beyond the limit, so a late return is still measured: 17000 gives 22000 ms. back
    // is where the steady run began, so the 1000 ms that prove it steady are not part of the time.
    came_back = watch.StepUntilSteady(kSteadyMs, fault.back_within_ms + 5000, kSteadyGapMs, &back);
  } else {
    engine.Play(url);
    Clock::time_point began;
    // Without steady play there is nothing to disturb, so the case ends here before any fault is
    // set.
    if (!watch.StepUntilSteady(kSteadyMs, kStartWithinMs, kSteadyGapMs, &began)) {
      ADD_FAILURE() << fault.name << ": never played steadily; statuses: " << watch.Statuses();
      engine.Stop();
      return result;
    }
    if (fault.loss_percent) call("fault loss " + std::to_string(fault.loss_percent));
    if (fault.delay_ms)
      call("fault delay " + std::to_string(fault.delay_ms) + " " + std::to_string(fault.jitter_ms));
    if (fault.link_share > 0) {
      // The limit is a share of the stream's own rate: 16000 bytes a second at 0.75 gives 12000.
      call("fault rate " + std::to_string(static_cast<long>(stream_bytes_per_s * fault.link_share)));
    }
    const Clock::time_point outage_start = Clock::now();
    // Comes after the loss, delay and rate commands, so gaps while they were being set are left
    // out, but before an outage is set, so its whole stall counts.
    watch.Reset();
    switch (fault.outage) {
      case Outage::kBlackhole: {
        call("fault blackhole");
        // The stall is found when the engine tries to connect anew: its name lookups and SYNs
        // are counted before the blackhole drops them.
        const auto tries = [&] {
          return FaultNetwork::Connections(port, [&] { watch.Step(); }) +
                 FaultNetwork::Connections(kDnsPort, [&] { watch.Step(); });
        };
        const int tries_then = tries();
        const Clock::time_point end = outage_start + std::chrono::seconds(fault.outage_s);
        while (Clock::now() < end) {
          // A negative value means no new try was seen yet. The first rise in the count sets the
          // time, and the counters are not asked again after that.
          if (result.reconnect_after_ms < 0 && tries() > tries_then) {
            result.reconnect_after_ms = MsBetween(outage_start, Clock::now());
          }
          watch.StepFor(200);
        }
        break;
      }
      case Outage::kSuspended:
        // No Step runs while the process is stopped, but the steady clock goes on, so the next
        // progress closes a gap that includes the stop.
        FaultNetwork::SuspendSelf(fault.outage_s);
        break;
      default:
        watch.StepFor(fault.play_s * 1000);
        break;
    }
    // Read before the fault is cleared, so only a status shown during the outage counts as its
    // first notice; the epoch means there was none.
    if (fault.outage != Outage::kNone && watch.FirstStatus() != Clock::time_point{}) {
      result.first_notice_ms = MsBetween(outage_start, watch.FirstStatus());
    }
    call("fault clear");
    link_back = Clock::now();
    if (fault.outage != Outage::kNone) {
      came_back = watch.StepUntilSteady(kSteadyMs, fault.back_within_ms + 5000, kSteadyGapMs, &back);
    } else {
      watch.StepFor(1000);
    }
  }
  if (came_back) result.back_after_ms = std::max(0.0, MsBetween(link_back, back));
  result.longest_gap_ms = watch.LongestGapMs();
  result.statuses = watch.Statuses();
  // The counter runs on across cases, so only the difference belongs to this one.
  result.connections = FaultNetwork::Connections(port) - connections_before;

  engine.Stop();
  // Stop settles when every thread and socket of the stream is gone; what is still there after
  // the deadline is left over.
  const Clock::time_point settle_end = Clock::now() + std::chrono::seconds(10);
  // Pumping goes on because the engine may need its event loop to finish stopping; the loop ends
  // as soon as both counts are back to where they were.
  while (Clock::now() < settle_end && (ThreadCount() > threads_before || OpenSockets() > sockets_before)) {
    engine.Pump(20);
  }
  result.threads_left = ThreadCount() - threads_before;
  result.sockets_left = OpenSockets() - sockets_before;
  result.memory_left_kib = ResidentKib() - memory_before;

  std::printf(
      "[fault case] %-22s longest gap %6.0f ms  back after %6.0f ms  first status %6.0f ms  "
      "reconnect after %6.0f ms  connections %2d  left: %d threads %d sockets %ld KiB  statuses: %s\n",
      fault.name, result.longest_gap_ms, result.back_after_ms, result.first_notice_ms,
      result.reconnect_after_ms, result.connections, result.threads_left, result.sockets_left,
      result.memory_left_kib, result.statuses.c_str());
  // Buffered output would be lost if a later case crashed the process.
  std::fflush(stdout);
  return result;
}

}  // namespace awc_test
