// What the terminal can show: colour depth (24-bit, 256 or 16 colours), UTF-8 or not, and
// whether it is the Linux console, worked out from the environment, terminfo and the locale.
#pragma once

#include <string>

#include "platform/terminal/frame_writer.h"

namespace velmora {

struct TerminalFacts {
  std::string term;          // TERM
  std::string colorTerm;     // COLORTERM
  bool inTmux = false;       // TMUX is set
  bool terminfoRgb = false;  // terminfo RGB or Tc, in any of its forms
  int terminfoColours = -1;  // terminfo colors, -1 when unknown
  std::string codeset;       // the locale's character set, e.g. "UTF-8"
};

TerminalFacts ReadTerminalFacts();
TerminalTraits ChooseTraits(const TerminalFacts& facts);

}  // namespace velmora
