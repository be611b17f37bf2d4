// The terminal's modes that the program sets while its screen is up (bracketed paste, xterm's
// Alt as ESC, the keyboard protocol), as one table of rows: entering the screen, leaving it,
// the restore after a crash and the return from a stop all walk the same rows, so a new mode
// is one row. A row may apply only to some terminals (by their traits), may be asked about
// first (the terminal's own setting is kept), may wait until the terminal offers it, and may
// reach the terminal outside a multiplexer too.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_traits.h"

namespace velmora {

struct TerminalMode {
  std::string_view set{};    // sent on entering the screen (and again where the row says)
  std::string_view reset{};  // sent on every way out while the mode is active
  std::string_view ask{};    // sent once, before the first set: a query about the mode
  // The DEC private mode number `ask` requests a report of (DECRQM): a terminal that reports
  // the mode already set keeps it set on the way out. 0: no report.
  int reported = 0;
  bool whenOffered = false;     // set only once the terminal offers it (Offered)
  bool passThrough = false;     // also to the terminal outside a multiplexer
  bool againAfterStop = false;  // set again on SIGCONT: the shell may have reset it meanwhile
  // Changes what the keys send: given back as soon as the program reads no more keys, so what
  // is typed then reaches the shell as the shell reads it.
  bool keys = false;
  bool (*appliesTo)(const TerminalTraits&) = nullptr;  // null: to every terminal
};

// The modes' state for one session. Reset walks what is active with nothing but writes, so
// the crash handler can call it.
class TerminalModes {
 public:
  TerminalModes() = default;
  TerminalModes(const TerminalTraits& traits, Multiplexer outside);

  // The bytes that enter the screen's modes: the questions first time round, then every mode
  // that applies and is not waiting to be offered (or was offered before a stop).
  std::string Enter(bool first);
  // The terminal answered the question of a whenOffered row: its set, marked active first (a
  // crash right after the bytes leave must still reset it).
  std::string Offered();
  // The terminal's report on a mode it was asked about.
  void Reported(ModeReport report);
  // After SIGCONT: the sets of the active modes that the shell may have reset.
  std::string Continue() const;
  // Every active mode's reset, last set first, handed to `write` one piece at a time.
  template <typename Write>
  void Reset(Write write) const {
    for (std::size_t i = kRows; i-- > 0;) {
      if (state_[i].active) {
        if (!state_[i].wasSet) {
          write(Row(i).reset);
        }
        write(resetOutside_[i]);
      }
    }
  }
  // The resets have been sent: nothing is active any more (offered modes stay wanted).
  void Left();
  // The resets of the active modes that change what the keys send; they are then neither
  // active nor wanted (a stop and continue sets them no more).
  std::string LeaveKeys();

  static constexpr std::size_t kRows = 7;

 private:
  static const TerminalMode& Row(std::size_t i);
  std::string Set(std::size_t i);

  struct State {
    bool applies = false;
    bool wanted = false;
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t wasSet = 0;  // reported set before the program set it
  };
  std::array<State, kRows> state_{};
  std::array<std::string, kRows> setOutside_;
  std::array<std::string, kRows> resetOutside_;
};

// The bytes that reach the terminal outside a multiplexer through its pass-through string.
std::string PassedThrough(std::string_view bytes, Multiplexer multiplexer);

}  // namespace velmora
