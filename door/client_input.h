// What a client sends that reaches a form's process: the login name, the terminal's type and
// size, and locale variables. Each is checked here before it goes anywhere near the program's
// environment or its pseudo-terminal, so a hostile client can only ever get one of the answers
// below.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::door {

enum class Form { Join, Order };

// `join` runs joinform, `order` runs orderform; nothing else is a form.
std::optional<Form> FormForLogin(std::string_view login);
std::string_view ProgramName(Form form);
std::string_view LoginName(Form form);

// A terminal type is a terminfo name: letters, digits and . _ + - only, at most 64 of them,
// not starting with a dot (terminfo looks it up as a file name). Anything else becomes vt100.
inline constexpr std::string_view kFallbackTerminal = "vt100";
std::string TerminalTypeOrFallback(std::string_view term);

// Pseudo-terminal sizes as a client gives them (32-bit each in SSH). Zero means "not known"
// and becomes the PC's 80x25; anything else is kept within 1..kMaxTerminalSide.
inline constexpr int kMaxTerminalSide = 1000;
struct TerminalSize {
  int columns = 80;
  int rows = 25;
  bool operator==(const TerminalSize&) const = default;
};
TerminalSize ClampTerminalSize(long long columns, long long rows);

// Environment variables a client may pass (LANG, LC_ALL, LC_CTYPE, LC_MESSAGES) with a value
// shaped like a locale name ("en_GB.UTF-8", "C.UTF-8", "de_DE@euro"); nullopt refuses the pair.
std::optional<std::string> LocaleVariable(std::string_view name, std::string_view value);

// A door's instance name, which stands in every session folder's name (and so in file names
// merged from many doors): 1 to 64 letters, digits and . _ -, not starting with . or -.
bool IsInstanceName(std::string_view name);

}  // namespace velmora::door
