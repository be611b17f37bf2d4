// The screen, keyboard and timing operations of the console, with the Ctrl-Break check that
// DOS makes on every character read or written while the check is on.
#include "toolkit/console.h"

#include <cassert>
#include <string>

#include "toolkit/program_exit.h"

namespace velmora {

Console::Console(Machine& machine, CursorValues cursorValues)
    : machine_(machine), cursorValues_(cursorValues), dac_(StandardDac()), savedPalette_(dac_) {}

void Console::Present() { machine_.Present(screen_, dac_, cursorShape_); }

void Console::CheckBreak() {
  if (breakCheck_ && keys_.breakRaised) {
    EndOnBreak();
  }
}

void Console::EndOnBreak() {
  keys_.Clear();
  keys_.breakRaised = false;
  pendingScan_ = -1;
  for (const std::uint8_t c : std::string_view("^C\r\n")) {
    screen_.WriteChar(c);
  }
  if (breakHook_) {
    breakHook_();
  }
  Present();
  throw ProgramExit{255, {}, 0};
}

void Console::WriteChar(std::uint8_t character) {
  CheckBreak();
  if (screen_.WriteChar(character) == WriteEffect::kBell) {
    machine_.Beep();
  }
}

void Console::WriteText(std::string_view text) {
  // DOS checks on every write call, so even an empty text ends the program on a pending break.
  CheckBreak();
  for (const char c : text) {
    WriteChar(static_cast<std::uint8_t>(c));
  }
}

void Console::WriteNumber(std::int32_t value) { WriteText(std::to_string(value)); }

KeyCode Console::GetKeyCode() {
  CheckBreak();
  if (pendingScan_ >= 0) {
    const auto scanCode = static_cast<KeyCode>(pendingScan_);
    pendingScan_ = -1;
    return scanCode;
  }
  while (keys_.Empty()) {
    Present();
    PumpReading(kForever);
    CheckBreak();
  }
  const KeyStroke key = keys_.Pop();
  if (key == kCtrlBreak) {
    return 3;
  }
  if (key.character == 0) {
    pendingScan_ = key.scan;
  }
  return key.character;
}

bool Console::KeyWaiting() {
  if (pendingScan_ >= 0 || !keys_.Empty()) {
    return true;
  }
  PumpReading(machine_.Now());
  return !keys_.Empty();
}

void Console::StopReadingKeys() { keys_.reader = KeyReader::kNone; }

void Console::PumpReading(Micros deadline) {
  assert(keys_.reader != KeyReader::kNone);  // a program that stopped reading keys reads none
  struct Reading {
    explicit Reading(KeyQueue& keys) : keys(keys) { keys.reader = KeyReader::kProgram; }
    ~Reading() { keys.reader = KeyReader::kBuffer; }
    KeyQueue& keys;
  } reading(keys_);
  machine_.Pump(keys_, deadline);
}

void Console::DelayMs(std::uint16_t milliseconds) {
  if (milliseconds == 0) {
    return;
  }
  Present();
  const Micros deadline = machine_.Now() + Micros{milliseconds} * 1000;
  while (machine_.Now() < deadline) {
    machine_.Pump(keys_, deadline);
  }
}

Micros Console::NextFrameStart() const {
  // The next start is the first one strictly after now.
  return FrameStart(FrameAt(machine_.Now()) + 1);
}

void Console::WaitVerticalRetrace() {
  Present();
  const Micros deadline = NextFrameStart();
  while (machine_.Now() < deadline) {
    machine_.Pump(keys_, deadline);
  }
}

}  // namespace velmora
