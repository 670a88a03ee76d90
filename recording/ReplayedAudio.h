// A server that bursts what it holds to every new listener (Icecast sends 64 KiB by default)
// repeats, after a reconnect, audio the recording already has, the titles of that time included.
// This stage finds where the new response's bytes join what came before and lets only what is new
// through, so that a reconnect leaves one track without a repeat in it. Responses that do not
// repeat (another server, an HLS segment, a gap) go through as they came.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recording {

// How much of what came last is kept to be matched, and how many bytes of a new response must
// match it for them to count as a repeat.
inline constexpr std::size_t kReplayHistoryBytes = 256 * 1024;
inline constexpr std::size_t kReplayProbeBytes = 4 * 1024;

class ReplayedAudio {
 public:
  struct Sink {
    std::function<void(std::string_view)> audio;
    std::function<void(const std::string&)> title;
    // The bytes after this do not continue those before it (they did not join).
    std::function<void()> seam;
  };
  explicit ReplayedAudio(Sink sink) : sink_(std::move(sink)) {}

  // A new response follows: its first bytes are held until they show whether they repeat. Only
  // one whose bytes do not join what came before is a seam for the sink.
  void Seam();
  void Audio(std::string_view bytes);
  void Title(const std::string& title);
  // Whatever is held goes on as it came, after a seam (the recording ends, or another format
  // begins).
  void Flush() { Release(false); }

 private:
  // Decides once enough of the new response is held: sends on what is new.
  void Match();
  // Sends on what is held, after a seam unless it joined.
  void Release(bool joined);
  void Pass(std::string_view bytes);

  Sink sink_;
  std::string history_;  // the last bytes sent on, at most twice kReplayHistoryBytes
  bool holding_ = false;
  std::string held_;
  std::vector<std::pair<std::size_t, std::string>> held_titles_;  // at their offsets in held_
  std::optional<std::size_t> match_;  // where in history_ the held bytes begin, once found
};

}  // namespace recording
