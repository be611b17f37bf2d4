// What the terminal can show: colour depth (24-bit, 256 or 16 colours), UTF-8 or not, whether
// its palette may be set, its line-drawing set, the repeat and erase sequences, and whether it
// is the Linux console or an ANSI-BBS terminal, worked out from the environment, terminfo and the
// locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/frame_writer.h"

namespace velmora {

// The terminal multiplexer the program runs in directly, if any.
enum class Multiplexer { kNone, kTmux, kScreen };

struct TerminalFacts {
  std::string term;       // TERM
  std::string colorTerm;  // COLORTERM
  Multiplexer innermost = Multiplexer::kNone;
  bool terminfoRgb = false;      // terminfo RGB or Tc, in any of its forms
  int terminfoColours = -1;      // terminfo colors, -1 when unknown
  std::string codeset;           // the locale's character set, e.g. "UTF-8"
  bool terminfoPalette = false;  // terminfo ccc with initc: colours may be redefined
  bool paletteTerminal = false;  // a terminal known to take OSC 4 (by its own variables)
  bool terminfoRep = false;      // rep
  bool terminfoEch = false;      // ech together with bce (erased cells take the background)
  std::string acsc;              // terminfo's line-drawing pairs, with smacs, rmacs, enacs
  std::string smacs;
  std::string rmacs;
  std::string enacs;
};

// Whether the terminal is an ANSI-BBS one (a CP437 PC screen): found from TERM and the locale,
// or fixed by whoever starts the program (a door knows what its caller runs).
enum class AnsiBbs { kDetect, kPlain, kCTerm };

// TERM names of ANSI-BBS terminals: SyncTERM's `syncterm` (which is CTerm), `ansi`, `ansi-bbs`,
// `pcansi*` and `ansi.sys*`. Debian's terminfo has no `syncterm` entry.
bool AnsiBbsTerm(std::string_view term);
bool CTermTerm(std::string_view term);
// A code page 437 character set, as a locale made with `localedef -f IBM437` names it.
bool Cp437Codeset(std::string_view codeset);

TerminalFacts ReadTerminalFacts();
TerminalTraits ChooseTraits(const TerminalFacts& facts, AnsiBbs ansiBbs = AnsiBbs::kDetect);

// The multiplexer nearest the program. A multiplexer started inside another inherits the
// outer one's variable (screen inside tmux keeps TMUX), so where both are set the nearer
// ancestor process wins: `ancestors` lists the parent's pid, its parent's, and so on. Without
// a verdict from the processes, TERM decides (tmux names its panes tmux-*, screen screen*).
Multiplexer InnermostMultiplexer(const std::string& term, const std::string& tmuxVariable,
                                 const std::string& styVariable, const std::vector<int>& ancestors);

}  // namespace velmora
