// Terminal capability detection. COLORTERM is the usual promise of 24-bit colour; terminfo's
// RGB (a flag, number or string, by ncurses' convention) and tmux's older Tc say the same.
// Inside tmux 24-bit is always safe: tmux keeps the RGB and converts it for the outer
// terminal itself. GNU screen (4.x) knows no 24-bit colour and passes no palette changes, and
// a COLORTERM inherited from the terminal outside it promises nothing about screen itself.
// An ANSI-BBS terminal is told by its name or by a CP437 locale, and then overrides the rest:
// what terminfo says of `ansi` (a 16-colour ECMA-48 terminal) is not what the callers run.
#include "platform/terminal/terminal_traits.h"

#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Last: terminfo's header defines macros with common names.
#include <term.h>

namespace velmora {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The pid in a variable, between the given separators: TMUX is "socket,pid,session", STY
// "pid.tty.host". -1 when there is none.
int PidIn(const std::string& variable, char before, char after) {
  std::size_t start = 0;
  if (before != 0) {
    start = variable.find(before);
    if (start == std::string::npos) {
      return -1;
    }
    ++start;
  }
  const std::size_t end = variable.find(after, start);
  const std::string digits = variable.substr(start, end == std::string::npos ? end : end - start);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::atoi(digits.c_str());
}

// Parent, grandparent... from /proc; stops at init or after a few dozen generations.
std::vector<int> Ancestors() {
  std::vector<int> pids;
  int pid = static_cast<int>(::getppid());
  while (pid > 1 && pids.size() < 64) {
    pids.push_back(pid);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
      break;
    }
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
      break;
    }
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    pid = parent;
  }
  return pids;
}

std::string StringCapability(const char* name) {
  std::string copy = name;
  const char* value = tigetstr(copy.data());
  return value != nullptr && value != reinterpret_cast<char*>(-1) ? value : "";
}

bool FlagCapability(const char* name) {
  std::string copy = name;
  return tigetflag(copy.data()) > 0;
}

// Terminals that take OSC 4 and OSC 104 whatever TERM says about them.
bool KnownPaletteTerminal(const std::string& term) {
  for (const char* variable : {"VTE_VERSION", "KONSOLE_VERSION", "KITTY_WINDOW_ID",
                               "ALACRITTY_WINDOW_ID", "ALACRITTY_SOCKET", "XTERM_VERSION"}) {
    if (!Env(variable).empty()) {
      return true;
    }
  }
  return StartsWith(term, "xterm") || StartsWith(term, "foot") || term == "alacritty" ||
         StartsWith(term, "kitty") || StartsWith(term, "konsole") || StartsWith(term, "vte");
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower;
}

}  // namespace

bool CTermTerm(std::string_view term) { return Lower(term) == "syncterm"; }

bool AnsiBbsTerm(std::string_view term) {
  const std::string name = Lower(term);
  return CTermTerm(name) || name == "ansi" || name == "ansi-bbs" || StartsWith(name, "pcansi") ||
         StartsWith(name, "ansi.sys");
}

bool Cp437Codeset(std::string_view codeset) {
  const std::string name = Lower(codeset);
  return name == "ibm437" || name == "cp437" || name == "ibm-437" || name == "437";
}

Multiplexer InnermostMultiplexer(const std::string& term, const std::string& tmuxVariable,
                                 const std::string& styVariable,
                                 const std::vector<int>& ancestors) {
  const bool tmux = !tmuxVariable.empty();
  const bool screen = !styVariable.empty();
  if (tmux && screen) {
    const int tmuxPid = PidIn(tmuxVariable, ',', ',');
    const int screenPid = PidIn(styVariable, 0, '.');
    for (const int pid : ancestors) {
      if (pid == screenPid) {
        return Multiplexer::kScreen;
      }
      if (pid == tmuxPid) {
        return Multiplexer::kTmux;
      }
    }
    return StartsWith(term, "tmux") ? Multiplexer::kTmux : Multiplexer::kScreen;
  }
  if (screen) {
    return Multiplexer::kScreen;
  }
  return tmux ? Multiplexer::kTmux : Multiplexer::kNone;
}

TerminalFacts ReadTerminalFacts() {
  TerminalFacts facts;
  facts.term = Env("TERM");
  facts.colorTerm = Env("COLORTERM");
  const std::string tmux = Env("TMUX");
  const std::string sty = Env("STY");
  facts.innermost = InnermostMultiplexer(
      facts.term, tmux, sty, !tmux.empty() && !sty.empty() ? Ancestors() : std::vector<int>{});
  facts.paletteTerminal = KnownPaletteTerminal(facts.term);

  int error = 0;
  if (!facts.term.empty() && setupterm(nullptr, 1, &error) == 0) {
    char rgb[] = "RGB";
    char colors[] = "colors";
    const std::string rgbString = StringCapability("RGB");
    facts.terminfoRgb =
        FlagCapability("RGB") || FlagCapability("Tc") || tigetnum(rgb) > 0 || !rgbString.empty();
    facts.terminfoColours = tigetnum(colors);
    facts.terminfoPalette = FlagCapability("ccc") && !StringCapability("initc").empty();
    facts.terminfoRep = !StringCapability("rep").empty();
    facts.terminfoEch = !StringCapability("ech").empty() && FlagCapability("bce");
    facts.acsc = StringCapability("acsc");
    facts.smacs = StringCapability("smacs");
    facts.rmacs = StringCapability("rmacs");
    facts.enacs = StringCapability("enacs");
    del_curterm(cur_term);
  }

  // The locale's character set without leaving the process's locale changed.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    facts.codeset = nl_langinfo(CODESET);
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return facts;
}

TerminalTraits ChooseTraits(const TerminalFacts& facts, AnsiBbs ansiBbs) {
  TerminalTraits traits;
  if (ansiBbs == AnsiBbs::kDetect &&
      (AnsiBbsTerm(facts.term) ||
       (Cp437Codeset(facts.codeset) && facts.innermost == Multiplexer::kNone))) {
    ansiBbs = CTermTerm(facts.term) ? AnsiBbs::kCTerm : AnsiBbs::kPlain;
  }
  if (ansiBbs != AnsiBbs::kDetect) {
    traits.ansiBbs = true;
    traits.cterm = ansiBbs == AnsiBbs::kCTerm;
    traits.depth = ColourDepth::k16;
    traits.utf8 = false;
    traits.palette = traits.cterm ? PaletteControl::kOsc4 : PaletteControl::kNone;
    traits.repeat = traits.cterm;
    traits.eraseCharacters = traits.cterm;
    return traits;
  }
  const bool inScreen = facts.innermost == Multiplexer::kScreen;
  const bool inTmux = facts.innermost == Multiplexer::kTmux;
  traits.linuxConsole = facts.term == "linux";
  const bool promised = !inScreen && (facts.colorTerm == "truecolor" || facts.colorTerm == "24bit");
  const bool trueColour =
      promised || inTmux || facts.terminfoRgb || facts.terminfoColours >= 16777216;
  if (trueColour && !traits.linuxConsole) {
    traits.depth = ColourDepth::kTrueColour;
  } else if (facts.terminfoColours >= 256 || facts.term.find("256color") != std::string::npos) {
    traits.depth = ColourDepth::k256;
  } else {
    traits.depth = ColourDepth::k16;
  }
  if (traits.depth == ColourDepth::k16 && facts.innermost == Multiplexer::kNone) {
    if (traits.linuxConsole) {
      traits.palette = PaletteControl::kLinuxConsole;
    } else if (facts.terminfoPalette || facts.paletteTerminal) {
      traits.palette = PaletteControl::kOsc4;
    }
  }
  traits.utf8 = facts.codeset == "UTF-8" || facts.codeset == "utf8";
  traits.repeat = facts.terminfoRep;
  traits.eraseCharacters = facts.terminfoEch;
  if (!traits.utf8 && !facts.acsc.empty() && !facts.smacs.empty() && !facts.rmacs.empty()) {
    traits.lineDrawing = {facts.acsc, facts.smacs, facts.rmacs, facts.enacs};
  }
  return traits;
}

}  // namespace velmora
