// A machine with no display: a virtual clock that moves only when the program waits, keys put
// on a timeline by the test, and a record of every presented frame. A whole session runs in
// milliseconds and its timings are exact.
#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <vector>

#include "toolkit/machine.h"

namespace velmora {

struct CapturedFrame {
  Micros time = 0;
  Screen screen;
  Dac dac{};
  CursorShape cursor;
};

// Thrown when the program waits for a key that the script will never send.
struct ScriptEnded : std::runtime_error {
  explicit ScriptEnded(Micros at) : std::runtime_error("the key script ran out"), time(at) {}
  Micros time;
};

class HeadlessMachine : public Machine {
 public:
  // The clock starts at `start` microseconds: 0, or where a machine's clock can stand after
  // years of uptime.
  explicit HeadlessMachine(Micros start = 0) : start_(start), now_(start) {}

  // Keys that arrive at the given virtual time (milliseconds since the start).
  void KeysAt(Micros milliseconds, std::vector<KeyStroke> keys);
  void BreakAt(Micros milliseconds);

  void Present(const Screen& screen, const Dac& dac, CursorShape cursor) override;
  void Pump(KeyQueue& keys, Micros deadline) override;
  Micros Now() override { return now_; }
  void Beep() override { ++beeps; }

  // Off by default: a full session presents thousands of frames.
  bool captureFrames = false;
  std::vector<CapturedFrame> frames;
  CapturedFrame last;  // the latest presented frame, always kept
  std::size_t presentCount = 0;
  int beeps = 0;

 private:
  struct Arrival {
    std::vector<KeyStroke> keys;
    bool ctrlBreak = false;
  };
  std::multimap<Micros, Arrival> script_;  // by arrival time in microseconds
  Micros start_;
  Micros now_;
};

}  // namespace velmora
