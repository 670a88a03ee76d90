// A writer killed with SIGKILL at a random moment of its writing, for the tests of what a kill
// leaves behind in the files users keep.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "tests/support/WaitUntil.h"

namespace awc_test {

// Waits for the given number of progress bytes; false when the writer stops writing first.
inline bool ReadProgress(int progress, int bytes) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
  char buffer[64];
  while (bytes > 0 && std::chrono::steady_clock::now() < deadline) {
    const ssize_t got =
        read(progress, buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(bytes)));
    if (got <= 0) return false;
    bytes -= static_cast<int>(got);
  }
  return bytes <= 0;
}

// Forks a child that runs write_until_killed(progress), which never returns and writes one byte to
// progress after each whole write; once it has told of 1 to 40 writes, waits up to max_wait more
// (a moment within the next writes) and kills it. Fails the test when the child stopped by itself.
inline void KillWriterMidway(std::mt19937& random, std::chrono::microseconds max_wait,
                             const std::function<void(int progress)>& write_until_killed) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    write_until_killed(pipe_ends[1]);
    _exit(1);
  }
  close(pipe_ends[1]);
  const bool wrote = ReadProgress(pipe_ends[0], 1 + static_cast<int>(random() % 40));
  std::this_thread::sleep_for(std::chrono::microseconds(random() % static_cast<unsigned>(max_wait.count())));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipe_ends[0]);
  ASSERT_TRUE(wrote) << "the writer stopped before it was killed";
  ASSERT_TRUE(WIFSIGNALED(status));
}

}  // namespace awc_test
