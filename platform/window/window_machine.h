// The Machine served by an SDL2 window: the 720x400 VGA picture from the pixel renderer,
// scaled by a whole number and centred on black, keys from SDL's events as BIOS pairs.
//
// Drawing never holds up the program's timing. With the real clock a drawing thread of its own
// renders and presents with vsync: Present only hands it the newest state, so a picture the
// monitor cannot show in time is skipped, never waited for, and a 64-step fade keeps its
// 0.913 s at 60 Hz and at 144 Hz alike. A picture is drawn only when it changed or when a
// blink or cursor phase flips, so a program waiting at its menu costs next to nothing.
// With a virtual clock (the tests) the picture is drawn inside Pump instead, on the same thread.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/pixels/pixel_renderer.h"
#include "platform/window/window_keys.h"
#include "toolkit/machine.h"

namespace velmora {

// Where the window's time comes from, and how it waits for SDL's events.
class WindowClock {
 public:
  virtual ~WindowClock() = default;
  virtual Micros Now() = 0;
  // Returns when an event may be waiting or the deadline has passed (it may return early).
  virtual void WaitForEvents(Micros deadline) = 0;
  // A virtual clock moves only when waited on: frames are then drawn inside Pump.
  virtual bool Virtual() const = 0;
};

// The monotonic clock, waiting in SDL_WaitEventTimeout in slices short enough that a signal
// from outside is seen soon.
class RealWindowClock : public WindowClock {
 public:
  Micros Now() override;
  void WaitForEvents(Micros deadline) override;
  bool Virtual() const override { return false; }
};

struct WindowSettings {
  bool aspect43 = false;
  bool ctrlCIsBreak = false;
};

class WindowMachine : public Machine {
 public:
  // The window must outlive the machine. Drawing starts on the first Present.
  WindowMachine(SDL_Window* window, const VgaFont& font, WindowSettings settings,
                WindowClock& clock);
  ~WindowMachine() override;
  WindowMachine(const WindowMachine&) = delete;
  WindowMachine& operator=(const WindowMachine&) = delete;

  // False when no renderer could be made for the window (the session reports it).
  bool Ready() const { return ready_; }

  void Present(const Screen& screen, const Dac& dac, CursorShape cursor) override;
  // Also ends the program (ProgramExit with status 0) when the window is closed.
  void Pump(KeyQueue& keys, Micros deadline) override;
  Micros Now() override { return clock_.Now(); }

  // Called from Pump between events; the session turns signals from outside into keys or an
  // exit here.
  std::function<void(KeyQueue& keys)> checkSignals;

  // For tests and benchmarks: keep the whole window's pixels as drawn (read back before each
  // present), the number of pictures drawn, and when the first one was shown.
  void KeepReadBack() {
    std::lock_guard lock(mutex_);
    keepReadBack_ = true;
  }
  std::vector<Pixel> ReadBack() const;
  int readBackWidth() const { return readBackWidth_; }
  int readBackHeight() const { return readBackHeight_; }
  std::uint64_t picturesDrawn() const { return picturesDrawn_.load(); }
  Micros firstPictureAt() const { return firstPictureAt_.load(); }
  std::uint64_t lastFrameDrawn() const { return lastFrameDrawn_.load(); }
  // The 70.086 Hz frame number at a time on this machine's clock.
  std::uint64_t FrameAt(Micros time) const;

 private:
  struct State {
    Screen screen;
    Dac dac{};
    CursorShape cursor;
  };
  struct Painter;

  void HandleEvent(const SDL_Event& event, KeyQueue& keys);
  void ToggleFullScreen();
  // Draws the pending state if it changed or its repaint frame has come; the lock is held on entry
  // and released while drawing. True when it drew.
  bool DrawIfDue(Painter& painter, std::unique_lock<std::mutex>& lock);

  SDL_Window* window_;
  const VgaFont& font_;
  WindowSettings settings_;
  WindowClock& clock_;
  WindowKeys keys_;
  Micros openedAt_;
  bool ready_ = false;
  bool keepReadBack_ = false;

  // Shared with the drawing thread.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  State pending_;
  bool havePending_ = false;
  bool dirty_ = false;
  bool stop_ = false;
  std::optional<std::uint64_t> repaintAt_;  // the frame the drawn picture is due again
  std::vector<Pixel> readBack_;
  int readBackWidth_ = 0;
  int readBackHeight_ = 0;
  std::atomic<std::uint64_t> picturesDrawn_{0};
  std::atomic<Micros> firstPictureAt_{-1};
  std::atomic<std::uint64_t> lastFrameDrawn_{0};

  std::unique_ptr<Painter> inlinePainter_;  // with a virtual clock
  std::thread thread_;                      // with the real clock
};

}  // namespace velmora
