// Ticks at the timer's exact rate: tick k falls due k x 65,536 / 1,193,182 s after the start.
#include "music/tick_timer.h"

#include <chrono>

#include "music/hsc_player.h"

namespace velmora {

namespace {
constexpr double kNanosPerTick = 1e9 * kTickRateDenominator / kTickRateNumerator;
}

TickTimer::TickTimer(std::function<void()> onTick)
    : onTick_(std::move(onTick)), thread_([this] { Run(); }) {}

TickTimer::~TickTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TickTimer::Run() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  for (long tick = 0;; ++tick) {
    const auto due = start + std::chrono::nanoseconds(static_cast<long long>(tick * kNanosPerTick));
    if (wake_.wait_until(lock, due, [this] { return stopping_; })) {
      return;
    }
    lock.unlock();
    onTick_();
    lock.lock();
  }
}

}  // namespace velmora
