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

#include "door/session_log.h"

namespace velmora::door {

// The steady clock in milliseconds, for every limit.
std::int64_t NowMs();

// How long a front lingers for its last bytes to reach a caller who is being hung up.
constexpr std::int64_t kLingerMs = 2000;

// Hangs up a caller's socket politely: shuts its sending side, reads what the caller still
// sends until it closes or `until` (NowMs) passes, then closes the socket.
void ShutAndDrain(int socket, std::int64_t until);

// SIGTERM to a connection process means the server stops: CatchStop installs the handler, and
// a front asks StopRequested between its waits.
void CatchStop();
bool StopRequested();

// The connection's one line on standard error, at its end.
void WriteLogLine(SessionRecord record, std::int64_t startMs);
// The same for a connection that never reached a form's program ("-", no duration): one the
// monitor turned away, or one whose process could not serve it.
void WriteBareLogLine(const std::string& client, const std::string& ending);

// Why a running form was brought to an end, the log's word for it and what the client is told
// (after the program has put the terminal back, so the line stands below the last screen).
enum class Cut { None, ClientLeft, Idle, SessionTime, InputRate, ServerStop };
struct CutRow {
  Cut cut;
  std::string_view log;
  std::string_view line;
};
const CutRow& RowFor(Cut cut);

// What a front knows of its client at each turn of its loop.
struct ClientFacts {
  bool gone = false;
  bool stopRequested = false;
  bool inputFlood = false;
};

// The limits and the hangup of one running form, asked once per turn of a front's loop. The
// first cut that applies is kept. The form is then hung up at once, as a modem hangup would (it
// restores the terminal and ends by SIGHUP), its terminal closed too when no one is left to
// read it; killed when it has not ended within kHangupGraceMs; and given up on after twice that
// (the monitor ends what is left of the sandbox with the front).
class FormWatch {
 public:
  enum class Step { kGoOn, kCloseTerminal, kGiveUp };

  FormWatch(int sessionSeconds, int idleSeconds, std::int64_t startMs)
      : sessionLimitMs_(sessionSeconds * 1000LL),
        idleLimitMs_(idleSeconds * 1000LL),
        startMs_(startMs),
        lastKeyMs_(startMs) {}
  void Typed(std::int64_t nowMs) { lastKeyMs_ = nowMs; }
  Step Turn(const ClientFacts& client, int terminal, std::int64_t nowMs);
  Cut cut() const { return cut_; }

 private:
  std::int64_t sessionLimitMs_;
  std::int64_t idleLimitMs_;
  std::int64_t startMs_;
  std::int64_t lastKeyMs_;
  std::int64_t cutAt_ = 0;
  Cut cut_ = Cut::None;
};

// What a front sends once the form's last output is out, and the log's words for the end.
struct FormEnding {
  bool restore = false;   // kTerminalRestore first: the form was killed before it could
  std::string_view line;  // ours, on a line of its own; empty for none
  std::string log;
};
FormEnding EndingOf(Cut cut, const std::optional<int>& status);

// A program that does not end within this long after its hangup is killed.
inline constexpr std::int64_t kHangupGraceMs = 5000;
// Window changes reach the form at most this often, the latest one.
inline constexpr std::int64_t kResizeEveryMs = 50;

// A front's window changes, held back to kResizeEveryMs.
class ResizeThrottle {
 public:
  void Changed() { pending_ = true; }
  // True once for the latest change when it may reach the form now.
  bool Due(std::int64_t nowMs) {
    if (!pending_ || nowMs - lastMs_ < kResizeEveryMs) {
      return false;
    }
    pending_ = false;
    lastMs_ = nowMs;
    return true;
  }
  // How long a front's next wait may be, so a change held back is not held longer.
  int WaitMs(int longest) const { return pending_ ? static_cast<int>(kResizeEveryMs) : longest; }

 private:
  bool pending_ = false;
  std::int64_t lastMs_ = 0;
};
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
