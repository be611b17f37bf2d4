// Turns the bytes a terminal sends into the PC's (character, scan code) keystrokes. Core-style:
// bytes and elapsed time in, keystrokes out, no clock and no file descriptor. Ctrl-Break comes
// out as the (0, 0) keystroke.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "toolkit/keyboard.h"

namespace velmora {

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key: on a
// terminal of this machine a key's bytes come in one piece; over a network link they may come
// apart by a round trip's jitter.
inline constexpr int kLocalEscapeMs = 50;
inline constexpr int kRemoteEscapeMs = 300;
inline constexpr int kMaxEscapeMs = 10'000;

// The wait for this session: ESCDELAY in milliseconds when it holds a number from 0 to
// kMaxEscapeMs (the name ncurses users know), else the remote or the local default.
int ChooseEscapeMs(const char* escDelay, bool remote);

// How typed bytes 80-FF are read. As UTF-8 when utf8 is set; bytes that do not form UTF-8
// there (and every such byte when it is not) stand each for the character in `single`
// (0 for none), the locale's own 8-bit character set.
struct InputCharset {
  bool utf8 = true;
  std::array<char32_t, 128> single{};
};

struct KeyDecoderSettings {
  int escapeMs = kLocalEscapeMs;
  InputCharset charset;
  // A CTerm terminal, held in DoorWay mode: 00 and a scan code is that extended key (Alt-S is
  // 00 1F), 7F is Delete and 08 Backspace.
  bool cterm = false;
};

// What the terminal said of one of its modes (DECRPM): 0 not known, 1 set, 2 reset,
// 3 always set, 4 always reset.
struct ModeReport {
  int mode = 0;
  int state = 0;
};

class KeyDecoder {
 public:
  static constexpr int kDefaultEscapeMs = kLocalEscapeMs;
  // Longer than any key's sequence; a longer run is noise and is dropped.
  static constexpr std::size_t kMaxSequence = 32;
  // The most bytes after ESC P (or ] X ^ _) that a control string left open gives back as
  // keys when the wait runs out; more than anyone types within it, so a longer one is noise.
  static constexpr std::size_t kMaxGivenBack = 256;

  explicit KeyDecoder(KeyDecoderSettings settings = {})
      : escapeMs_(settings.escapeMs), charset_(settings.charset), cterm_(settings.cterm) {}

  void Feed(std::uint8_t byte, std::vector<KeyStroke>& out);
  // Time passed without a byte: held bytes become the Esc key (or are dropped) once it is up.
  void Elapsed(int milliseconds, std::vector<KeyStroke>& out);

  // Bytes held back because they may begin a longer sequence, a control string (a reply,
  // OSC, DCS, APC, PM or SOS) still open, or a paste not yet ended.
  bool Holding() const { return !held_.empty() || inString_ || pasting_; }
  // Between the terminal's paste markers (ESC [ 200 ~ and ESC [ 201 ~, which are no keys):
  // the keys a Feed gives out while this is true are pasted text, nothing but characters,
  // Enter (one per line end) and Tab. A paste whose end marker does not come within the
  // escape time of its last byte is over.
  bool Pasting() const { return pasting_; }
  int MillisecondsLeft() const { return escapeMs_ > idleMs_ ? escapeMs_ - idleMs_ : 0; }

  // Set once the terminal has answered the query for the progressive keyboard protocol, and
  // once it has answered the device attributes query that follows it.
  bool protocolOffered = false;
  bool attributesAnswered = false;
  // Every mode report received, in order.
  std::vector<ModeReport> modeReports;

 private:
  void Drain(std::vector<KeyStroke>& out);
  void StringByte(std::uint8_t byte, std::vector<KeyStroke>& out);

  int escapeMs_;
  InputCharset charset_;
  bool cterm_;
  int idleMs_ = 0;
  std::vector<std::uint8_t> held_;
  bool discarding_ = false;  // inside an over-long sequence: swallow up to its final byte
  // Inside a control string: everything up to its terminator is swallowed, whatever its length.
  bool inString_ = false;
  bool stringEscape_ = false;  // the string's last byte was ESC: ST (ESC \) or a new sequence
  std::uint8_t stringIntroducer_ = 0;
  std::size_t stringLength_ = 0;
  std::vector<std::uint8_t> stringBytes_;  // what followed the introducer, up to kMaxGivenBack
  bool stringInPaste_ = false;
  bool pasting_ = false;
  bool pastedCr_ = false;  // the paste's last byte was CR
};

}  // namespace velmora
