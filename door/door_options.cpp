// The option table of velmora-door: each row names an option, its argument and where it goes.
#include "door/door_options.h"

#include <array>
#include <charconv>
#include <string_view>

#include "door/client_input.h"

namespace velmora::door {

namespace {

// The defaults in this text are typed by hand and must be kept equal to the initial values in
// DoorOptions and StartupLimits.
constexpr std::string_view kUsage =
    "usage: velmora-door [--listen ADDRESS:PORT|none] [--telnet ADDRESS:PORT] [--root DIR]\n"
    "                    [--user NAME]\n"
    "                    [--joinform PATH] [--orderform PATH]\n"
    "                    [--max-sessions N] [--per-address N] [--auth-time SECONDS]\n"
    "                    [--idle-time SECONDS] [--session-time SECONDS] [--input-rate BYTES]\n"
    "                    [--max-startups START:RATE:FULL] [--per-address-startups N]\n"
    "                    [--max-disk MIB] [--min-free MIB] [--backlog N] [--uid-base UID]\n"
    "                    [--proxy-protocol] [--instance NAME] [--drain-seconds SECONDS]\n"
    "                    [-h | --help] [--version]\n"
    "Serves joinform (login name join) and orderform (login name order) over SSH, and\n"
    "with --telnet over telnet too (the caller types join or order; no encryption).\n"
    "Defaults: --listen 127.0.0.1:2222 --root . --user nobody --max-sessions 64\n"
    "  --per-address 4 --auth-time 15 --idle-time 600 --session-time 3600 --input-rate 4096\n"
    "  --max-startups 10:30:100 --per-address-startups 3 --backlog 1024\n"
    "  --max-disk 1024 --min-free 256 --uid-base 2000000000 --instance HOSTNAME\n"
    "  --drain-seconds 0\n"
    "SIGUSR1 drains: no new connections, the running sessions finish, then the door exits.\n";

using TextField = std::string DoorOptions::*;
using NumberField = int DoorOptions::*;
using FlagField = bool DoorOptions::*;
// An ADDRESS:PORT, split into its two fields.
struct AddressField {
  TextField host;
  TextField port;
};

// The alternative held in field decides how the option is parsed: a flag takes no value, while
// text, number and address options each consume the next argument.
struct OptionRow {
  std::string_view name;
  std::variant<TextField, NumberField, FlagField, AddressField> field;
  // Read only for options that take a number; the 0 in other rows has no effect.
  int least;  // smallest number allowed
};

// The array size must match the number of rows: with too few, the rest would be rows with an empty
// name. --per-address-startups and --max-startups hold null member pointers, because their targets
// lie inside the nested StartupLimits, which a pointer to a DoorOptions member cannot reach.
// ParseDoorOptions handles both by name before it would use the pointer.
constexpr std::array<OptionRow, 21> kOptions = {{
    {"--root", &DoorOptions::root, 0},
    {"--user", &DoorOptions::user, 0},
    {"--joinform", &DoorOptions::joinform, 0},
    {"--orderform", &DoorOptions::orderform, 0},
    {"--max-sessions", &DoorOptions::maxSessions, 1},
    {"--per-address", &DoorOptions::perAddress, 1},
    {"--auth-time", &DoorOptions::authSeconds, 1},
    {"--idle-time", &DoorOptions::idleSeconds, 1},
    {"--session-time", &DoorOptions::sessionSeconds, 1},
    {"--input-rate", &DoorOptions::inputBytesPerSecond, 16},
    {"--backlog", &DoorOptions::backlog, 1},
    {"--proxy-protocol", &DoorOptions::proxyProtocol, 0},
    {"--instance", &DoorOptions::instance, 0},
    {"--drain-seconds", &DoorOptions::drainSeconds, 0},
    {"--per-address-startups", NumberField{}, 1},
    {"--uid-base", &DoorOptions::uidBase, 1},
    {"--max-disk", &DoorOptions::maxDiskMiB, 1},
    {"--min-free", &DoorOptions::minFreeMiB, 0},
    {"--listen", AddressField{&DoorOptions::listenHost, &DoorOptions::listenPort}, 0},
    {"--telnet", AddressField{&DoorOptions::telnetHost, &DoorOptions::telnetPort}, 0},
    {"--max-startups", TextField{}, 0},
}};

// The whole text has to be a decimal number: "15s" stops early, "+5" and "" do not parse, and a
// value too big for int gives an error, so all of them yield nullopt. A minus sign does parse, and
// it is then up to least to turn negative numbers away.
std::optional<int> Number(const std::string& text, int least) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least) {
    return std::nullopt;
  }
  return value;
}

// Puts the complaint before the full usage text, with exit code 2.
OptionsMessage Mistake(const std::string& what) {
  return {"velmora-door: " + what + "\n" + std::string(kUsage), 2};
}

}  // namespace

// Splits at the last colon, so "[::1]:2222" gives host "::1" and port "2222". Host names are not
// resolved or checked here.
std::optional<ListenAddress> ParseListenAddress(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    return std::nullopt;
  }
  std::string host = text.substr(0, colon);
  // The shortest bracketed host has three characters, which refuses "[]". The brackets are
  // stripped from the result.
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') {
      return std::nullopt;
    }
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return std::nullopt;  // an IPv6 address needs its brackets
  }
  const std::string port = text.substr(colon + 1);
  // Port 0 is accepted. The port is only checked as a number and is returned as the text that was
  // typed.
  if (!Number(port, 0) || *Number(port, 0) > 65535) {
    return std::nullopt;
  }
  return ListenAddress{host, port};
}

// For "10:30:100" the colons are at 2 and 5, giving "10", "30" and "100". A further colon would
// end up in the last part, where Number refuses it.
std::optional<StartupLimits> ParseStartups(const std::string& text) {
  const std::size_t first = text.find(':');
  const std::size_t second = text.find(':', first == std::string::npos ? first : first + 1);
  if (first == std::string::npos || second == std::string::npos) {
    return std::nullopt;
  }
  const auto start = Number(text.substr(0, first), 1);
  const auto rate = Number(text.substr(first + 1, second - first - 1), 0);
  const auto full = Number(text.substr(second + 1), 1);
  // The null checks must come first, since the comparisons dereference the values.
  if (!start || !rate || !full || *rate > 100 || *start > *full) {
    return std::nullopt;
  }
  // The text has no per-address part, so the default fills that field; ParseDoorOptions ignores it
  // and keeps its own value.
  return StartupLimits{*start, *rate, *full, StartupLimits{}.perAddress};
}

// Arguments are taken from left to right, and a repeated option overwrites its earlier value. The
// first mistake, --help or --version ends parsing at once, so whatever follows it is not looked
// at.
std::variant<DoorOptions, OptionsMessage> ParseDoorOptions(const std::vector<std::string>& args) {
  DoorOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      return OptionsMessage{std::string(kUsage), 0};
    }
    if (arg == "--version") {
      return OptionsMessage{"velmora-door (velmora forms) 1.0.0\n", 0};
    }
    const OptionRow* row = nullptr;
    for (const OptionRow& candidate : kOptions) {
      // Names must match in full, so "--root=DIR" is an unknown option.
      if (candidate.name == arg) {
        row = &candidate;
      }
    }
    if (row == nullptr) {
      return Mistake("unknown option " + arg);
    }
    if (const auto* flag = std::get_if<FlagField>(&row->field)) {
      options.*(*flag) = true;
      continue;
    }
    if (i + 1 == args.size()) {
      return Mistake(arg + " needs a value");
    }
    // Steps past the value so that the loop does not read it as an option. Whatever comes next is
    // taken, even if it starts with dashes.
    const std::string& value = args[++i];
    if (const auto* fields = std::get_if<AddressField>(&row->field)) {
      const auto address = ParseListenAddress(value);
      // "none" has no colon and so never parses as an address; this test has to come before the
      // one for a failed parse.
      if (row->name == "--listen" && value == "none") {
        options.listenHost.clear();  // telnet instead of SSH
        options.listenPort.clear();
      } else if (!address) {
        return Mistake(arg + " wants ADDRESS:PORT, not " + value);
      } else {
        options.*(fields->host) = address->host;
        options.*(fields->port) = address->port;
      }
    } else if (row->name == "--max-startups") {
      const auto startups = ParseStartups(value);
      if (!startups) {
        return Mistake("--max-startups wants START:RATE:FULL, not " + value);
      }
      // Carries over perAddress, so --per-address-startups works whether it comes before or after
      // this option.
      options.startups = {startups->start, startups->rate, startups->full,
                          options.startups.perAddress};
    } else if (row->name == "--per-address-startups") {
      const auto number = Number(value, row->least);
      if (!number) {
        return Mistake(arg + " wants a whole number of at least 1, not " + value);
      }
      options.startups.perAddress = *number;
    } else if (const auto* text = std::get_if<TextField>(&row->field)) {
      // An empty text is how several fields say "use the default", so it cannot be given
      // explicitly.
      if (value.empty()) {
        return Mistake(arg + " needs a value");
      }
      // The name becomes part of every session folder's name, hence the narrow set of characters.
      if (row->name == "--instance" && !IsInstanceName(value)) {
        return Mistake("--instance wants 1 to 64 letters, digits, '.', '-' or '_', not " + value);
      }
      options.*(*text) = value;
    } else {
      const auto number = Number(value, row->least);
      if (!number) {
        return Mistake(arg + " wants a whole number of at least " + std::to_string(row->least) +
                       ", not " + value);
      }
      // Flags, addresses and texts were dealt with above, so the variant holds a NumberField here
      // and std::get cannot throw.
      options.*std::get<NumberField>(row->field) = *number;
    }
  }
  // Checked after the loop so that --telnet may come before or after --listen none.
  if (options.listenHost.empty() && options.telnetHost.empty()) {
    return Mistake("--listen none needs --telnet");
  }
  return options;
}

}  // namespace velmora::door
