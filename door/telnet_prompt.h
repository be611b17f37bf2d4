// The one line a telnet caller answers before a form starts: telnet has no login name, so the
// caller types join or order (or just j or o) and Enter. We echo (the door said WILL ECHO), so
// the prompt edits its own line: printable ASCII goes in, Backspace and Delete take one back,
// key sequences and other control bytes are dropped. Pure: typed bytes in, what to send back
// and the answer out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/client_input.h"

namespace velmora::door {

// CP437 text, one line.
inline constexpr std::string_view kTelnetPrompt =
    "\r\nvelmora \xc4\xc4 type join (membership application) or order (request form): ";
inline constexpr std::string_view kTelnetPromptAgain = "\r\nplease type join or order";
inline constexpr int kTelnetPromptTries = 3;
inline constexpr std::size_t kTelnetAnswerLength = 16;

class TelnetPrompt {
 public:
  struct Step {
    std::string echo;  // for the caller: echoed keys, the prompt again
    std::optional<Form> form;
    bool givenUp = false;  // kTelnetPromptTries wrong answers
  };
  Step Feed(std::string_view typed);

 private:
  std::string answer_;
  int wrong_ = 0;
  bool inSequence_ = false;  // after ESC, until a sequence's final byte
};

}  // namespace velmora::door
