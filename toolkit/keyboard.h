// The keyboard buffer: keystrokes as (character, scan code) pairs, first in first out, filled
// by the display backend as keys arrive, also while the program waits or fades. A key held
// down while the program is busy queues no more repeats than the PC's 15-key buffer could
// hold; what arrives while the program reads the keyboard, other typing, and a paste the
// terminal marks as one, is kept whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace velmora {

struct KeyStroke {
  std::uint8_t character = 0;  // 0 announces an extended key
  std::uint8_t scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Scan codes of the extended keys that the programs test.
namespace scan {
constexpr std::uint8_t kAltS = 31;
constexpr std::uint8_t kF1 = 59;
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPageUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPageDown = 81;
constexpr std::uint8_t kInsert = 82;
constexpr std::uint8_t kDelete = 83;
}  // namespace scan

constexpr KeyStroke Extended(std::uint8_t scanCode) { return KeyStroke{0, scanCode}; }
constexpr KeyStroke Typed(std::uint8_t character) { return KeyStroke{character, 0}; }
// Ctrl-Break reaches the buffer as a keystroke whose both codes are 0.
constexpr KeyStroke kCtrlBreak{0, 0};

// Who takes the keys as they arrive.
enum class KeyReader {
  // Nobody yet: the program is busy (a delay, a fade, a save's wait) and they wait in the buffer.
  kBuffer,
  // The program, waiting for a key or asking whether one is there: on the PC it took each key
  // as the keyboard sent it, so however many of one arrive together, none is held back.
  kProgram,
  // Nobody ever: the program reads no more keys (its closing screen). A display that can leave
  // them where they are, for whatever runs next (the shell), does.
  kNone,
};

class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 8192;
  // The most copies of one keystroke that may wait in a row: the PC's buffer held 15 keys, so
  // a key held down while the program was busy (a save's wait) never piled up more repeats.
  static constexpr std::size_t kMaxRepeats = 15;

  // Appends a keystroke. It is dropped when the buffer is full, as the PC's was (with far more
  // room here), and, unless the program is reading the keyboard, when the last kMaxRepeats
  // queued keystrokes are already this one.
  void Push(KeyStroke key);
  // Appends a keystroke of a paste: a line of "=====" is text, not a held key, so no run is cut
  // short; only a full buffer drops it. It counts towards the run that typing may continue.
  void PushPasted(KeyStroke key);
  // Ctrl-Break: queues the (0, 0) keystroke and raises the break flag that the console checks.
  void PushBreak();

  bool Empty() const { return keys_.empty(); }
  std::size_t Size() const { return keys_.size(); }
  KeyStroke Pop();
  void Clear() {
    keys_.clear();
    tailRun_ = 0;
  }

  bool breakRaised = false;
  // Set by the console around its reads and at the program's last one.
  KeyReader reader = KeyReader::kBuffer;

 private:
  void Append(KeyStroke key, std::size_t maxRun);

  std::deque<KeyStroke> keys_;
  std::size_t tailRun_ = 0;  // how many keystrokes at the back are the same as the last one
};

}  // namespace velmora
