// Checks for the parts of a client's requests that reach a form's process.
#include "door/client_input.h"

#include <algorithm>
#include <array>

namespace velmora::door {

namespace {

// A constant table ties each login name to its form and program; it is searched by login in one
// direction and by form in the other. The text checks share one ASCII allow-list test and add
// their own length and first-character rules. Refused text gives nullopt, false or a fallback, and
// no state is kept between calls.
struct LoginRow {
  std::string_view login;
  Form form;
  std::string_view program;
};

constexpr std::array kLogins = {
    LoginRow{"join", Form::Join, "joinform"},
    LoginRow{"order", Form::Order, "orderform"},
};

constexpr std::array<std::string_view, 4> kLocaleVariables = {"LANG", "LC_ALL", "LC_CTYPE",
                                                              "LC_MESSAGES"};

bool AsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Empty text passes, so callers test for emptiness themselves, and do it before front(), which
// needs a character.
bool OnlyOf(std::string_view text, std::string_view extra) {
  return std::all_of(text.begin(), text.end(), [extra](char c) {
    return AsciiAlnum(c) || extra.find(c) != std::string_view::npos;
  });
}

long long Side(long long value) { return std::clamp<long long>(value, 1, kMaxTerminalSide); }

// The search result is dereferenced without comparing it to end(), so every Form value needs a row
// in kLogins.
const LoginRow& RowOf(Form form) {
  return *std::find_if(kLogins.begin(), kLogins.end(),
                       [form](const LoginRow& row) { return row.form == form; });
}

}  // namespace

std::optional<Form> FormForLogin(std::string_view login) {
  for (const LoginRow& row : kLogins) {
    if (row.login == login) {
      return row.form;
    }
  }
  return std::nullopt;
}

std::string_view ProgramName(Form form) { return RowOf(form).program; }

std::string_view LoginName(Form form) { return RowOf(form).login; }

std::string TerminalTypeOrFallback(std::string_view term) {
  if (term.empty() || term.size() > 64 || term.front() == '.' || !OnlyOf(term, "._+-")) {
    return std::string(kFallbackTerminal);
  }
  return std::string(term);
}

bool IsInstanceName(std::string_view name) {
  return !name.empty() && name.size() <= 64 && name.front() != '.' && name.front() != '-' &&
         OnlyOf(name, "._-");
}

TerminalSize ClampTerminalSize(long long columns, long long rows) {
  // One zero side discards both: 0x50 gives 80x25, not 80x50.
  if (columns == 0 || rows == 0) {
    return {};
  }
  // Side clamps while the values are still long long, so the narrowing cannot wrap: 5000x-3 gives
  // 1000x1.
  return {static_cast<int>(Side(columns)), static_cast<int>(Side(rows))};
}

std::optional<std::string> LocaleVariable(std::string_view name, std::string_view value) {
  if (std::find(kLocaleVariables.begin(), kLocaleVariables.end(), name) == kLocaleVariables.end()) {
    return std::nullopt;
  }
  // The allowed set has no '=', so the joined result holds exactly one, right after the name.
  if (value.empty() || value.size() > 64 || value.front() == '.' || !OnlyOf(value, "._-@")) {
    return std::nullopt;
  }
  return std::string(name) + "=" + std::string(value);
}

}  // namespace velmora::door
