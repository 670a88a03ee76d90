// The local HTTP servers of the tests, started without a guess at how long starting takes.
#pragma once

#include <httplib.h>

#include <stdexcept>
#include <thread>

#include "tests/support/WaitUntil.h"

namespace awc_test {

// Runs server, already bound to its port, on a thread of its own and returns that thread once the
// server accepts connections. The caller stops the server and joins the thread.
inline std::thread ListenInBackground(httplib::Server& server) {
  std::thread thread([&server] { server.listen_after_bind(); });
  if (!WaitUntil([&server] { return server.is_running(); })) {
    thread.join();  // the server is marked running as soon as it listens, so listening failed
    throw std::runtime_error("the test server did not start listening");
  }
  return thread;
}

}  // namespace awc_test
