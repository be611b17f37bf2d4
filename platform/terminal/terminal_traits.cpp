// Terminal capability detection. COLORTERM is the usual promise of 24-bit colour; terminfo's
// RGB (a flag, number or string, by ncurses' convention) and tmux's older Tc say the same.
// Inside tmux 24-bit is always safe: tmux keeps the RGB and converts it for the outer
// terminal itself.
#include "platform/terminal/terminal_traits.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>

// Last: terminfo's header defines macros with common names.
#include <term.h>

namespace velmora {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

TerminalFacts ReadTerminalFacts() {
  TerminalFacts facts;
  facts.term = Env("TERM");
  facts.colorTerm = Env("COLORTERM");
  facts.inTmux = !Env("TMUX").empty();

  int error = 0;
  if (!facts.term.empty() && setupterm(nullptr, 1, &error) == 0) {
    char rgb[] = "RGB";
    char tc[] = "Tc";
    char colors[] = "colors";
    const char* rgbString = tigetstr(rgb);
    facts.terminfoRgb = tigetflag(rgb) > 0 || tigetflag(tc) > 0 || tigetnum(rgb) > 0 ||
                        (rgbString != nullptr && rgbString != reinterpret_cast<char*>(-1));
    facts.terminfoColours = tigetnum(colors);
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

TerminalTraits ChooseTraits(const TerminalFacts& facts) {
  TerminalTraits traits;
  traits.linuxConsole = facts.term == "linux";
  const bool trueColour = facts.colorTerm == "truecolor" || facts.colorTerm == "24bit" ||
                          facts.inTmux || facts.terminfoRgb || facts.terminfoColours >= 16777216;
  if (trueColour && !traits.linuxConsole) {
    traits.depth = ColourDepth::kTrueColour;
  } else if (facts.terminfoColours >= 256 || facts.term.find("256color") != std::string::npos) {
    traits.depth = ColourDepth::k256;
  } else {
    traits.depth = ColourDepth::k16;
  }
  traits.utf8 = facts.codeset == "UTF-8" || facts.codeset == "utf8";
  return traits;
}

}  // namespace velmora
