// What every front of the door does with a running form, whatever protocol its client speaks:
// why a form is brought to an end (the cuts, their log words and lines), the form signalled
// through its terminal, its keys held back until it has taken the terminal over, how it ended
// in the log's words, and the files its folder holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::door {

// Why a running form was brought to an end, the log's word for it and what the client is told
// (after the program has put the terminal back, so the line stands below the last screen).
enum class Cut { None, ClientLeft, Idle, SessionTime, InputRate, ServerStop };
struct CutRow {
  Cut cut;
  std::string_view log;
  std::string_view line;
};
const CutRow& RowFor(Cut cut);

// The first cut that applies now, in this order of precedence.
struct CutFacts {
  bool clientGone = false;
  bool stopRequested = false;
  bool inputFlood = false;
  std::int64_t sessionMs = 0;  // since the form started
  std::int64_t idleMs = 0;     // since the last key
  std::int64_t sessionLimitMs = 0;
  std::int64_t idleLimitMs = 0;
};
Cut ChooseCut(const CutFacts& facts);

// A program that does not end within this long after its hangup is killed.
inline constexpr std::int64_t kHangupGraceMs = 5000;
// Window changes reach the form at most this often, the latest one.
inline constexpr std::int64_t kResizeEveryMs = 50;
// The escape sequences a form puts out on its way out, for one killed before it could: the
// cursor shown, the colours reset, and a line of its own below the last screen.
inline constexpr std::string_view kTerminalRestore = "\x1b[0m\x1b[?25h\r\n";

// To the form's process group, through its terminal: the form runs as another user.
bool SignalForm(int terminal, int signal);

// Keys typed before the program has taken its terminal over would meet the terminal's line
// editing (echoed, CR made LF, thrown away when the program switches modes), so they wait
// until the terminal is in raw mode. Once true it stays true.
bool TerminalTaken(int terminal, bool* taken);

// "exit 0", "signal HUP"; a form whose status never came was killed.
std::string EndingWords(const std::optional<int>& status);
std::string SignalName(int signal);

// Only regular files count: the monitor removes anything else the form left. Names are made
// printable for the log. Takes the descriptor over.
std::vector<std::string> SavedFiles(int folder);

}  // namespace velmora::door
