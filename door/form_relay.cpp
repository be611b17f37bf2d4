// The fronts' shared handling of a running form.
#include "door/form_relay.h"

#include <dirent.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace velmora::door {

namespace {

constexpr std::array kCuts = {
    CutRow{Cut::ClientLeft, "client left", ""},
    CutRow{Cut::Idle, "idle", "velmora-door: no key for too long; the session has ended"},
    CutRow{Cut::SessionTime, "session time", "velmora-door: the session's time is up"},
    CutRow{Cut::InputRate, "input rate",
           "velmora-door: input came faster than a person types; the session has ended"},
    CutRow{Cut::ServerStop, "server stopped",
           "velmora-door: the server is shutting down; the session has ended"},
};

}  // namespace

const CutRow& RowFor(Cut cut) {
  return *std::find_if(kCuts.begin(), kCuts.end(),
                       [cut](const CutRow& row) { return row.cut == cut; });
}

Cut ChooseCut(const CutFacts& facts) {
  return facts.clientGone                          ? Cut::ClientLeft
         : facts.stopRequested                     ? Cut::ServerStop
         : facts.inputFlood                        ? Cut::InputRate
         : facts.sessionMs >= facts.sessionLimitMs ? Cut::SessionTime
         : facts.idleMs >= facts.idleLimitMs       ? Cut::Idle
                                                   : Cut::None;
}

bool SignalForm(int terminal, int signal) {
  return terminal >= 0 && ::ioctl(terminal, TIOCSIG, signal) == 0;
}

bool TerminalTaken(int terminal, bool* taken) {
  if (!*taken) {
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
      if (c <= ' ' || c > '~') {
        c = '?';
      }
    }
    files.push_back(name);
  }
  ::closedir(folder);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace velmora::door
