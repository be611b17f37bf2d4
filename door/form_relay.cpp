// The fronts' shared handling of a running form.
#include "door/form_relay.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>

#include "door/connection_limits.h"

namespace velmora::door {

namespace {

// Set from the signal handler and read in ordinary code, hence the type. Nothing clears it, so a
// stop once requested stays requested.
volatile sig_atomic_t stopRequested = 0;
void OnStop(int) { stopRequested = 1; }

constexpr std::array kCuts = {
    CutRow{Cut::ClientLeft, "client left", ""},
    CutRow{Cut::Idle, "idle", "velmora-door: no key for too long; the session has ended"},
    CutRow{Cut::SessionTime, "session time", "velmora-door: the session's time is up"},
    CutRow{Cut::InputRate, "input rate",
           "velmora-door: input came faster than a person types; the session has ended"},
    CutRow{Cut::ServerStop, kServerStopping.log, kServerStopping.line},
};

}  // namespace

void ShutAndDrain(int socket, std::int64_t until) {
  ::shutdown(socket, SHUT_WR);
  // The time left is worked out afresh on every pass, so a caller who keeps sending cannot stretch
  // the deadline: with 2000 ms to go, bytes arriving after 500 ms leave the next poll 1500.
  for (std::int64_t left = until - NowMs(); left > 0; left = until - NowMs()) {
    pollfd readable{socket, POLLIN, 0};
    char ignored[4096];
    // A timeout, a poll error and the caller's close (a read of 0) all end the wait alike.
    if (::poll(&readable, 1, static_cast<int>(left)) <= 0 ||
        ::read(socket, ignored, sizeof ignored) <= 0) {
      break;
    }
  }
  ::close(socket);
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void CatchStop() {
  struct sigaction stop {};
  // The zeroed flags leave out SA_RESTART, so SIGTERM interrupts a blocking read instead of
  // letting it resume.
  stop.sa_handler = OnStop;
  sigaction(SIGTERM, &stop, nullptr);
}

bool StopRequested() { return stopRequested != 0; }

void WriteLogLine(SessionRecord record, std::int64_t startMs) {
  // The end is stamped in calendar time, but the duration comes from the steady clock, which a
  // clock change cannot bend.
  record.endedAt = std::time(nullptr);
  record.durationMs = NowMs() - startMs;
  const std::string line = SessionLogLine(record) + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

void WriteBareLogLine(const std::string& client, const std::string& ending) {
  SessionRecord record;
  record.client = client;
  record.program = "-";
  record.ending = ending;
  WriteLogLine(record, NowMs());
}

const CutRow& RowFor(Cut cut) {
  // The result is dereferenced unchecked, so the cut must have a row; Cut::None has none, and
  // EndingOf sorts it out before asking.
  return *std::find_if(kCuts.begin(), kCuts.end(),
                       [cut](const CutRow& row) { return row.cut == cut; });
}

FormWatch::Step FormWatch::Turn(const ClientFacts& client, int terminal, std::int64_t nowMs) {
  if (cut_ == Cut::None) {
    // When several reasons hold in the same turn the topmost wins, so a client that left while
    // idle is logged as having left.
    cut_ = client.gone                           ? Cut::ClientLeft
           : client.stopRequested                ? Cut::ServerStop
           : client.inputFlood                   ? Cut::InputRate
           : nowMs - startMs_ >= sessionLimitMs_ ? Cut::SessionTime
           : nowMs - lastKeyMs_ >= idleLimitMs_  ? Cut::Idle
                                                 : Cut::None;
    if (cut_ == Cut::None) {
      return Step::kGoOn;
    }
    cutAt_ = nowMs;
    // SignalForm stands first so that the hangup is sent even when the client has left. If it
    // cannot be sent, closing the terminal is the hangup that remains.
    return !SignalForm(terminal, SIGHUP) || cut_ == Cut::ClientLeft ? Step::kCloseTerminal
                                                                    : Step::kGoOn;
  }
  // Tested before the kill, the later stage first: with a grace of 5000 ms, a turn at 5001 kills
  // and one at 10001 gives up.
  if (nowMs - cutAt_ > 2 * kHangupGraceMs) {
    return Step::kGiveUp;
  }
  if (nowMs - cutAt_ > kHangupGraceMs && terminal >= 0) {
    SignalForm(terminal, SIGKILL);
    return Step::kCloseTerminal;
  }
  return Step::kGoOn;
}

FormEnding EndingOf(Cut cut, const std::optional<int>& status) {
  if (cut == Cut::ClientLeft) {
    return {false, {}, std::string(RowFor(cut).log)};
  }
  FormEnding ending;
  // A missing status is treated as death by a signal, as in EndingWords.
  ending.restore = !status || WIFSIGNALED(*status);
  if (cut == Cut::None) {
    ending.log = EndingWords(status);
  } else {
    ending.line = RowFor(cut).line;
    // Gives, for example, "idle, signal HUP".
    ending.log = std::string(RowFor(cut).log) + ", " + EndingWords(status);
  }
  return ending;
}

bool SignalForm(int terminal, int signal) {
  return terminal >= 0 && ::ioctl(terminal, TIOCSIG, signal) == 0;
}

bool TerminalTaken(int terminal, bool* taken) {
  if (!*taken) {
    // Asked on the controlling side, this reads the modes the program set on its own side; ICANON
    // switched off is the sign of raw mode.
    termios modes{};
    *taken = ::tcgetattr(terminal, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
  }
  return *taken;
}

std::string SignalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? name : "KILL";
}

std::string EndingWords(const std::optional<int>& status) {
  if (status && WIFEXITED(*status)) {
    return "exit " + std::to_string(WEXITSTATUS(*status));
  }
  return "signal " + (status ? SignalName(WTERMSIG(*status)) : std::string("KILL"));
}

std::vector<std::string> SavedFiles(int folderFd) {
  std::vector<std::string> files;
  // The stream takes the descriptor over, so closedir below closes both.
  DIR* folder = folderFd >= 0 ? ::fdopendir(folderFd) : nullptr;
  if (folder == nullptr) {
    return files;
  }
  while (const dirent* entry = ::readdir(folder)) {
    std::string name = entry->d_name;
    if (entry->d_type != DT_REG) {
      continue;
    }
    for (char& c : name) {
      // Spaces go too, so a name stays one word in the log: "my file" becomes "my?file". Each byte
      // of a multi-byte character turns into its own '?'.
      if (c <= ' ' || c > '~') {
        c = '?';
      }
    }
    files.push_back(name);
  }
  ::closedir(folder);
  // readdir promises no order; sorting keeps the list stable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace velmora::door
