// A module and the libraries it brings take tens to hundreds of milliseconds to load. A
// BackgroundLoad makes such a value once per process on a thread of its own, so that its user goes
// on meanwhile and waits only where the value is first needed.
#pragma once

#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

template <typename T>
class BackgroundLoad {
 public:
  // load runs once, on the loading thread: it must touch nothing that belongs to another thread.
  explicit BackgroundLoad(std::function<T()> load) : load_(std::move(load)) {}
  // The loading thread uses the object until it ends: keep it for the rest of the process.
  BackgroundLoad(const BackgroundLoad&) = delete;
  BackgroundLoad& operator=(const BackgroundLoad&) = delete;

  // Starts the load; later calls do nothing.
  void Start() {
    std::call_once(started_, [this] { std::thread([this] { promise_.set_value(load_()); }).detach(); });
  }

  // Waits for the load, starting it when Start was not called.
  const T& Get() {
    Start();
    return result_.get();
  }

 private:
  std::function<T()> load_;
  std::once_flag started_;
  std::promise<T> promise_;
  std::shared_future<T> result_ = promise_.get_future().share();
};

}  // namespace platform
