// While a display is up, what libraries print to standard error (ALSA's lines when there is no
// sound card, SDL's disk driver) goes nowhere rather than onto the screen or the terminal the
// window was started from; the program's own messages come before and after.
#pragma once

namespace velmora {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr() { Restore(); }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

  // Standard error back as it was (once; later calls do nothing).
  void Restore();
  // The descriptor that holds the real standard error meanwhile (-1 for none), for a crash
  // handler that must put it back with dup2 alone.
  int saved() const { return saved_; }

 private:
  int saved_ = -1;
};

}  // namespace velmora
