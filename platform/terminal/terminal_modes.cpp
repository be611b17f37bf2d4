// The table of terminal modes, in the order they are set (and reset in reverse):
// - the terminal's own sixteen colours, where the frames write the VGA palette into them: set
//   by the frames, given back with OSC 104 (the Linux console: ESC ] R), last of all.
// - CTerm's iCE colours off (mode 33), so that SGR 5 is blink: saved first with CTerm's Save
//   Mode Setting, put back with its Restore (`CSI ? 33 u`, which names its mode).
// - CTerm's DoorWay mode: every PC key as the BIOS's pair (00 and the scan code), Alt-S and
//   the F keys included, and NUL before a byte makes it a glyph (the frames' BEL, ESC...).
//   A shell knows nothing of iCE or DoorWay, but an outside SIGSTOP may have let another
//   program at the terminal: both are set again on SIGCONT. DoorWay is given back as soon as
//   the program reads no more keys, so what is typed then reaches the shell as plain bytes.
// - bracketed paste (2004): pastes marked, so a pasted line reaches the keyboard buffer whole;
//   the shell resets it before it runs a command (fg included), so it is set again on SIGCONT.
// - xterm's metaSendsEscape (1036): by default xterm sends Alt and a key as the key's
//   character with the eighth bit set (Alt-S types "ó"). Asked first, so a terminal that has
//   it on keeps it; not on the Linux console, which would print the report request's final
//   byte. Under GNU screen the request also reaches the terminal outside (tmux passes it on
//   only with its allow-passthrough option).
// - the progressive keyboard protocol (kitty's, flag 1): asked with the device attributes
//   query after it, which every terminal answers; pushed only when the flags reply comes
//   first, popped on the way out, or as soon as the program reads no more keys.
// None of the last three on an ANSI-BBS terminal: CTerm reads the protocol's question `CSI ? u`
// as "restore the saved modes", and older terminals of the kind print what they do not know.
#include "platform/terminal/terminal_modes.h"

namespace velmora {
namespace {

bool NotAnsiBbs(const TerminalTraits& traits) { return !traits.ansiBbs; }
bool XtermAltMode(const TerminalTraits& traits) { return !traits.linuxConsole && !traits.ansiBbs; }
bool CTerm(const TerminalTraits& traits) { return traits.cterm; }
bool PaletteByOsc4(const TerminalTraits& traits) {
  return PaletteInUse(traits) == PaletteControl::kOsc4;
}
bool PaletteOfConsole(const TerminalTraits& traits) {
  return PaletteInUse(traits) == PaletteControl::kLinuxConsole;
}

constexpr std::array<TerminalMode, TerminalModes::kRows> kModes = {{
    {.reset = "\x1b]104\x1b\\", .appliesTo = PaletteByOsc4},
    {.reset = "\x1b]R", .appliesTo = PaletteOfConsole},
    {.set = "\x1b[?33l",
     .reset = "\x1b[?33u",
     .ask = "\x1b[?33s",
     .againAfterStop = true,
     .appliesTo = CTerm},
    {.set = "\x1b[=255h",
     .reset = "\x1b[=255l",
     .againAfterStop = true,
     .keys = true,
     .appliesTo = CTerm},
    {.set = "\x1b[?2004h", .reset = "\x1b[?2004l", .againAfterStop = true, .appliesTo = NotAnsiBbs},
    {.set = "\x1b[?1036h",
     .reset = "\x1b[?1036l",
     .ask = "\x1b[?1036$p",
     .reported = 1036,
     .passThrough = true,
     .appliesTo = XtermAltMode},
    {.set = "\x1b[>1u",
     .reset = "\x1b[<u",
     .ask = "\x1b[?u\x1b[c",
     .whenOffered = true,
     .keys = true,
     .appliesTo = NotAnsiBbs},
}};

}  // namespace

std::string PassedThrough(std::string_view bytes, Multiplexer multiplexer) {
  if (multiplexer == Multiplexer::kScreen) {
    return "\x1bP" + std::string(bytes) + "\x1b\\";
  }
  if (multiplexer == Multiplexer::kTmux) {
    std::string doubled;
    for (const char c : bytes) {
      doubled += c;
      if (c == '\x1b') {
        doubled += c;
      }
    }
    return "\x1bPtmux;" + doubled + "\x1b\\";
  }
  return {};
}

const TerminalMode& TerminalModes::Row(std::size_t i) { return kModes[i]; }

TerminalModes::TerminalModes(const TerminalTraits& traits, Multiplexer outside) {
  for (std::size_t i = 0; i < kRows; ++i) {
    const TerminalMode& row = kModes[i];
    state_[i].applies = row.appliesTo == nullptr || row.appliesTo(traits);
    state_[i].wanted = state_[i].applies && !row.whenOffered;
    if (row.passThrough) {
      setOutside_[i] = PassedThrough(row.set, outside);
      resetOutside_[i] = PassedThrough(row.reset, outside);
    }
  }
}

std::string TerminalModes::Set(std::size_t i) {
  state_[i].active = 1;
  return std::string(kModes[i].set) + setOutside_[i];
}

std::string TerminalModes::Enter(bool first) {
  std::string bytes;
  for (std::size_t i = 0; i < kRows; ++i) {
    if (first && state_[i].applies) {
      bytes += kModes[i].ask;
    }
    if (state_[i].wanted) {
      bytes += Set(i);
    }
  }
  return bytes;
}

std::string TerminalModes::Offered() {
  std::string bytes;
  for (std::size_t i = 0; i < kRows; ++i) {
    if (kModes[i].whenOffered && state_[i].applies && !state_[i].wanted) {
      state_[i].wanted = true;
      bytes += Set(i);
    }
  }
  return bytes;
}

void TerminalModes::Reported(ModeReport report) {
  for (std::size_t i = 0; i < kRows; ++i) {
    if (kModes[i].reported != 0 && kModes[i].reported == report.mode &&
        (report.state == 1 || report.state == 3)) {
      state_[i].wasSet = 1;
    }
  }
}

std::string TerminalModes::Continue() const {
  std::string bytes;
  for (std::size_t i = 0; i < kRows; ++i) {
    if (state_[i].active && kModes[i].againAfterStop) {
      bytes += std::string(kModes[i].set) + setOutside_[i];
    }
  }
  return bytes;
}

std::string TerminalModes::LeaveKeys() {
  std::string bytes;
  for (std::size_t i = kRows; i-- > 0;) {
    if (kModes[i].keys && state_[i].active) {
      bytes += std::string(kModes[i].reset) + resetOutside_[i];
      state_[i].active = 0;
      state_[i].wanted = false;
    }
  }
  return bytes;
}

void TerminalModes::Left() {
  for (State& state : state_) {
    state.active = 0;
  }
}

}  // namespace velmora
