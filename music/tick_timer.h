// The PC timer tick without a sound device: a thread that calls back 1,193,182 / 65,536
// times a second, on a schedule that does not drift, until it is destroyed.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora {

class TickTimer {
 public:
  explicit TickTimer(std::function<void()> onTick);
  // Returns after the thread has ended; a tick in progress finishes first.
  ~TickTimer();

  TickTimer(const TickTimer&) = delete;
  TickTimer& operator=(const TickTimer&) = delete;

 private:
  void Run();

  std::function<void()> onTick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velmora
