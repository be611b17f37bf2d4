// The door's checks of what clients send, its option table, its limits and its log line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <csignal>
#include <optional>

#include "door/client_input.h"
#include "door/connection_limits.h"
#include "door/door_options.h"
#include "door/form_relay.h"
#include "door/input_budget.h"
#include "door/monitor_link.h"
#include "door/session_log.h"
#include "door/telnet_prompt.h"

namespace velmora::door {
namespace {

// The match is exact: another case, a trailing blank or newline, or a longer word picks no form,
// so a near miss is refused and never corrected.
TEST(ClientInput, LoginNamesPickTheForm) {
  EXPECT_EQ(FormForLogin("join"), Form::Join);
  EXPECT_EQ(FormForLogin("order"), Form::Order);
  for (const char* other : {"", "Join", "join ", "root", "orders", "join\n"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(FormForLogin(other));
  }
  // The explicit length keeps the NUL and the x inside the view. Passed as a plain C string, the
  // name would end at the NUL and pass as "join".
  EXPECT_FALSE(FormForLogin(std::string_view("join\0x", 6)));
  EXPECT_EQ(ProgramName(Form::Join), "joinform");
  EXPECT_EQ(ProgramName(Form::Order), "orderform");
}

// A type is used whole or replaced whole by vt100, never trimmed or repaired: 64 characters pass
// as they are, 65 give vt100. Dots are fine inside a name but not at its start, and slashes,
// blanks, escapes and NUL bytes all lead to the fallback.
TEST(ClientInput, TerminalTypesAreTerminfoNamesOrVt100) {
  struct Case {
    std::string given;
    std::string used;
  };
  const Case cases[] = {
      {"xterm-256color", "xterm-256color"},
      {"screen.xterm-256color", "screen.xterm-256color"},
      {"rxvt-unicode+x", "rxvt-unicode+x"},
      {"linux", "linux"},
      {"", "vt100"},
      {"../../etc/passwd", "vt100"},
      {".hidden", "vt100"},
      {"xterm\x1b[31m", "vt100"},
      {"a b", "vt100"},
      {std::string("xt\0erm", 6), "vt100"},
      {std::string(64, 'x'), std::string(64, 'x')},
      {std::string(65, 'x'), "vt100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.given));
    EXPECT_EQ(TerminalTypeOrFallback(c.given), c.used);
  }
}

// Zero columns count as no size at all, so 0x40 becomes 80x25 and the 40 rows are not kept.
// Otherwise each side is clamped by itself to 1 through 1000: -5x30 gives 1x30, and 100000x7 gives
// 1000x7.
TEST(ClientInput, TerminalSizesStayWithinBounds) {
  struct Case {
    // Wide enough for the largest unsigned 32-bit count. Squeezed into a 32-bit int, 4294967295
    // would turn into -1 and clamp to 1 column, not to 1000.
    long long columns, rows;
    TerminalSize size;
  };
  const Case cases[] = {
      {80, 25, {80, 25}},
      {132, 50, {132, 50}},
      {0, 0, {80, 25}},
      {0, 40, {80, 25}},
      {-5, 30, {1, 30}},
      {100000, 7, {1000, 7}},
      {4294967295LL, 24, {1000, 24}},
      {-2147483648LL, -1, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
    EXPECT_EQ(ClampTerminalSize(c.columns, c.rows), c.size);
  }
}

// Name and value are checked separately, and both must pass before the NAME=value string is built.
// LD_PRELOAD or PATH in a program's environment could change what code it loads or runs, so a
// harmless-looking value does not help such a name.
TEST(ClientInput, OnlyLocaleVariablesWithLocaleValuesPass) {
  EXPECT_EQ(LocaleVariable("LANG", "en_GB.UTF-8"), "LANG=en_GB.UTF-8");
  EXPECT_EQ(LocaleVariable("LC_ALL", "de_DE@euro"), "LC_ALL=de_DE@euro");
  EXPECT_EQ(LocaleVariable("LC_CTYPE", "C.UTF-8"), "LC_CTYPE=C.UTF-8");
  // One entry has to name std::pair, because bare braces give the loop no element type to deduce.
  // The other entries are converted to that type.
  for (auto [name, value] : {std::pair{"LD_PRELOAD", "x.so"},
                             {"PATH", "/tmp"},
                             {"TERM", "xterm"},
                             {"SDL_AUDIODRIVER", "alsa"},
                             {"LANG", ""},
                             {"LANG", "../x"},
                             {"LANG", "/usr/lib/locale"},
                             {"LANG", "en US"},
                             {"lang", "C"}}) {
    SCOPED_TRACE(std::string(name) + "=" + value);
    EXPECT_FALSE(LocaleVariable(name, value));
  }
}

// Each option is read three ways: left out, given alone, and given along with all the others. The
// last pass catches an option that swallows or overwrites its neighbour's value. A new option
// needs a row here to be covered.
TEST(DoorOptions, DefaultsAndEveryOption) {
  using Read = std::string (*)(const DoorOptions&);
  struct Row {
    std::vector<std::string> args;
    // Turns the option's field or fields into text, so one table can hold strings, numbers and
    // flags alike. The lambdas capture nothing, which lets them convert to this plain function
    // pointer.
    Read read;
    std::string byDefault;
    std::string given;
  };
  const Row rows[] = {
      {{"--listen", "[::1]:2022"},
       [](const DoorOptions& o) { return o.listenHost + " " + o.listenPort; },
       "127.0.0.1 2222",
       "::1 2022"},
      {{"--telnet", "0.0.0.0:2323"},
       [](const DoorOptions& o) { return o.telnetHost + " " + o.telnetPort; },
       " ",
       "0.0.0.0 2323"},
      {{"--root", "/srv/forms"}, [](const DoorOptions& o) { return o.root; }, ".", "/srv/forms"},
      {{"--user", "forms"}, [](const DoorOptions& o) { return o.user; }, "nobody", "forms"},
      {{"--joinform", "/opt/j"}, [](const DoorOptions& o) { return o.joinform; }, "", "/opt/j"},
      {{"--orderform", "/opt/o"}, [](const DoorOptions& o) { return o.orderform; }, "", "/opt/o"},
      {{"--max-sessions", "8"},
       [](const DoorOptions& o) { return std::to_string(o.maxSessions); },
       "64",
       "8"},
      {{"--per-address", "2"},
       [](const DoorOptions& o) { return std::to_string(o.perAddress); },
       "4",
       "2"},
      {{"--auth-time", "5"},
       [](const DoorOptions& o) { return std::to_string(o.authSeconds); },
       "15",
       "5"},
      {{"--idle-time", "60"},
       [](const DoorOptions& o) { return std::to_string(o.idleSeconds); },
       "600",
       "60"},
      {{"--session-time", "900"},
       [](const DoorOptions& o) { return std::to_string(o.sessionSeconds); },
       "3600",
       "900"},
      {{"--input-rate", "512"},
       [](const DoorOptions& o) { return std::to_string(o.inputBytesPerSecond); },
       "4096",
       "512"},
      {{"--backlog", "64"},
       [](const DoorOptions& o) { return std::to_string(o.backlog); },
       "1024",
       "64"},
      {{"--proxy-protocol"},
       [](const DoorOptions& o) { return std::to_string(o.proxyProtocol); },
       "0",
       "1"},
      {{"--instance", "door-b.example_2"},
       [](const DoorOptions& o) { return o.instance; },
       "",
       "door-b.example_2"},
      {{"--drain-seconds", "120"},
       [](const DoorOptions& o) { return std::to_string(o.drainSeconds); },
       "0",
       "120"},
      {{"--max-startups", "5:50:20"},
       [](const DoorOptions& o) {
         // Written back in the order the option takes them, START:RATE:FULL. The fourth limit,
         // perAddress, is set by an option of its own and has its own row.
         const StartupLimits& s = o.startups;
         return std::to_string(s.start) + ":" + std::to_string(s.rate) + ":" +
                std::to_string(s.full);
       },
       "10:30:100",
       "5:50:20"},
      {{"--per-address-startups", "1"},
       [](const DoorOptions& o) { return std::to_string(o.startups.perAddress); },
       "3",
       "1"},
      {{"--max-disk", "64"},
       [](const DoorOptions& o) { return std::to_string(o.maxDiskMiB); },
       "1024",
       "64"},
      {{"--min-free", "0"},
       [](const DoorOptions& o) { return std::to_string(o.minFreeMiB); },
       "256",
       "0"},
      {{"--uid-base", "300000"},
       [](const DoorOptions& o) { return std::to_string(o.uidBase); },
       "2000000000",
       "300000"},
  };
  // ParseDoorOptions returns either options or a message. If it returned a message here, std::get
  // would throw and fail the test, so success needs no separate check.
  const auto defaults = std::get<DoorOptions>(ParseDoorOptions({}));
  std::vector<std::string> all;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    EXPECT_EQ(row.read(defaults), row.byDefault);
    EXPECT_EQ(row.read(std::get<DoorOptions>(ParseDoorOptions(row.args))), row.given);
    all.insert(all.end(), row.args.begin(), row.args.end());
  }
  const auto together = std::get<DoorOptions>(ParseDoorOptions(all));
  for (const Row& row : rows) {
    EXPECT_EQ(row.read(together), row.given) << row.args[0];
  }
  // Telnet instead of SSH.
  const auto telnetOnly =
      std::get<DoorOptions>(ParseDoorOptions({"--listen", "none", "--telnet", "[::]:23"}));
  // "none" leaves the SSH host empty, and the brackets are stripped from [::], which gives "|::".
  // Without --telnet beside it, "--listen none" is a mistake, as the next test shows.
  EXPECT_EQ(telnetOnly.listenHost + "|" + telnetOnly.telnetHost, "|::");
}

TEST(DoorOptions, MistakesAreNamedWithStatus2) {
  // Several rows sit just past a limit: a rate of 101 percent, a port of 99999, an instance name
  // of 65 characters. Others break a rule between values, such as 20:30:10, where FULL is below
  // START, or an IPv6 host without the brackets that set its port apart.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--root"},
      {"--max-sessions", "0"},
      {"--per-address", "-1"},
      {"--idle-time", "1x"},
      {"--input-rate", "15"},
      {"--listen", "2222"},
      {"--listen", "::1:22"},
      {"--listen", "host:99999"},
      {"--listen", "[::1:22"},
      {"--telnet", "23"},
      {"--listen", "none"},
      {"--user", ""},
      {"--instance", ""},
      {"--instance", "../x"},
      {"--instance", ".hidden"},
      {"--instance", "-n"},
      {"--instance", "a b"},
      {"--instance", std::string(65, 'a')},
      {"--drain-seconds", "-1"},
      {"--max-startups", "10:30"},
      {"--max-startups", "20:30:10"},
      {"--max-startups", "10:101:100"},
      {"--max-startups", "0:30:100"},
      {"--per-address-startups", "0"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto parsed = ParseDoorOptions(args);
    // An ASSERT, because the std::get calls below would throw if the parser had accepted the
    // arguments.
    ASSERT_TRUE(std::holds_alternative<OptionsMessage>(parsed));
    EXPECT_EQ(std::get<OptionsMessage>(parsed).exitCode, 2);
    EXPECT_NE(std::get<OptionsMessage>(parsed).text.find("usage: velmora-door"), std::string::npos);
  }
  // Help comes back as the same message type with exit code 0. Getting an OptionsMessage therefore
  // means "print this and exit", and only the code tells whether it was a mistake.
  for (const char* help : {"--help", "-h"}) {
    const auto parsed = std::get<OptionsMessage>(ParseDoorOptions({help}));
    EXPECT_EQ(parsed.exitCode, 0) << help;
    EXPECT_NE(parsed.text.find("[-h | --help] [--version]"), std::string::npos) << parsed.text;
  }
}

TEST(ConnectionLimits, SessionsCountPerAddressAndOverall) {
  // Three sessions in all, two per address. Startups only begin to be dropped at 100 waiting, so
  // no refusal in this test comes from that rule.
  ConnectionLimits limits(3, 2, {100, 30, 100, 10});
  // The order a connection goes through: it is first admitted as a startup, and only then asks for
  // a session. An admitted session gives up its startup place, while a refused one keeps it until
  // EndStartup.
  const auto login = [&limits](const std::string& key) {
    EXPECT_FALSE(limits.AdmitStartup(key, 0));
    return limits.AdmitSession(key);
  };
  EXPECT_FALSE(login("10.0.0.1"));
  EXPECT_FALSE(login("10.0.0.1"));
  // Two of the three server places are taken, so this refusal can only come from the limit per
  // address.
  EXPECT_EQ(login("10.0.0.1"), kAddressFull);
  EXPECT_FALSE(login("10.0.0.2"));
  EXPECT_EQ(login("10.0.0.3"), kServerFull);  // full before the address is counted
  EXPECT_EQ(limits.startups(), 2);            // the refused logins are still connected
  // Only the two refused logins need EndStartup, one call each. The admitted ones gave up their
  // startup places when their sessions began.
  limits.EndStartup("10.0.0.1");
  limits.EndStartup("10.0.0.3");
  limits.EndSession("10.0.0.1");
  EXPECT_FALSE(login("10.0.0.3"));
  for (const char* key : {"10.0.0.2", "10.0.0.3", "10.0.0.1"}) {
    limits.EndSession(key);
  }
  EXPECT_EQ(limits.sessions(), 0);
  EXPECT_EQ(limits.startups(), 0);
}

// Silent connections that never log in take no session's place, and past START only some
// newcomers are let in, fewer the fuller it is, none at FULL.
TEST(ConnectionLimits, StartupsDropEarlyAndApartFromSessions) {
  // START 10, RATE 30, FULL 100, and 64 startups per address, high enough that the address limit
  // stays out of the way.
  ConnectionLimits limits(1, 1, {10, 30, 100, 64});
  for (int i = 0; i < 10; ++i) {
    // A roll of 99 is the luckiest: it gets in at any count below FULL, so it fills the waiting
    // room without chance drops.
    ASSERT_FALSE(limits.AdmitStartup("10.0.0." + std::to_string(i % 16), 99));
  }
  struct Case {
    int startups;  // already waiting
    // From 0 to 99. The newcomer is dropped when the roll is below the current chance in percent.
    int roll;
    bool dropped;
  };
  // The chance climbs evenly from 30 percent at 10 waiting to 100 percent at 100. At 55, halfway,
  // it is 30 + 45 * 70 / 90 = 65, so roll 64 is dropped and 65 gets in. At 99 it is just over 99,
  // so only roll 99 passes, and at 100 nothing does.
  const Case cases[] = {
      {10, 29, true}, {10, 30, false}, {55, 64, true},  {55, 65, false},
      {99, 98, true}, {99, 99, false}, {100, 99, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.startups << " waiting, roll " << c.roll);
    // Only ever adds startups, so the cases must stay in ascending order of waiting connections.
    while (limits.startups() < c.startups) {
      ASSERT_FALSE(limits.AdmitStartup("10.0.1." + std::to_string(limits.startups() % 64), 99));
    }
    const auto refusal = limits.AdmitStartup("10.9.9.9", c.roll);
    EXPECT_EQ(refusal.has_value(), c.dropped);
    // A newcomer that got in is taken out again, so the next case finds exactly the count it
    // names. A refused one took no place and must not be ended.
    if (!refusal) {
      limits.EndStartup("10.9.9.9");
    }
  }
  // With a hundred waiting, a session still has its place once its caller gets through.
  limits.EndStartup("10.0.0.0");
  // Ending one startup brings the count from 100 down to 99, where a roll of 99 still gets in. The
  // single session place is free because waiting connections never used it.
  ASSERT_FALSE(limits.AdmitStartup("10.9.9.9", 99));
  EXPECT_FALSE(limits.AdmitSession("10.9.9.9"));
}

TEST(ConnectionLimits, StartupsPerAddress) {
  ConnectionLimits limits(10, 10, {100, 30, 100, 2});
  EXPECT_FALSE(limits.AdmitStartup("10.0.0.1", 0));
  EXPECT_FALSE(limits.AdmitStartup("10.0.0.1", 0));
  // Roll 0 would fall to any early drop, but only two of the 100 startups before START are
  // waiting, so the address's own limit of two is what refuses.
  EXPECT_EQ(limits.AdmitStartup("10.0.0.1", 0), kAddressStarting);
  EXPECT_FALSE(limits.AdmitSession("10.0.0.1"));  // a login frees its startup's place
  EXPECT_FALSE(limits.AdmitStartup("10.0.0.1", 0));
}

// An IPv4 address counts the same whether it arrives plain or mapped into IPv6, so a caller cannot
// double its share by switching. Other IPv6 addresses count by their /64, since one network
// commonly holds a whole /64 and can pick freely among its addresses.
TEST(ConnectionLimits, AddressesCountAsTheCallerTheyStandFor) {
  struct Case {
    const char* address;
    const char* key;
  };
  const Case cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Large enough and aligned for both address families. AddressKey gets no length, only the
    // pointer, so the family field set below has to be right.
    sockaddr_storage storage{};
    if (std::string_view(c.address).find(':') == std::string_view::npos) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
      v4->sin_family = AF_INET;
      ASSERT_EQ(inet_pton(AF_INET, c.address, &v4->sin_addr), 1);
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
      v6->sin6_family = AF_INET6;
      ASSERT_EQ(inet_pton(AF_INET6, c.address, &v6->sin6_addr), 1);
    }
    EXPECT_EQ(AddressKey(reinterpret_cast<const sockaddr*>(&storage)), c.key);
  }
}

// The monitor takes nothing from a connection process on trust: what a front of ours would
// not have sent is refused whole.
TEST(MonitorLink, FormRequestsAreCheckedAgainOnArrival) {
  // A request must survive encoding and decoding unchanged, optional locale lines included.
  FormRequest request;
  request.form = Form::Order;
  request.term = "xterm-256color";
  request.size = {132, 50};
  request.locale = {"LANG=de_DE.UTF-8", "LC_ALL=C"};
  EXPECT_EQ(DecodeFormRequest(EncodeFormRequest(request)), request);
  // The message spelled out: S and the login name, then the terminal type, then columns and rows,
  // a line for each. Locale lines may follow, and none are needed.
  EXPECT_EQ(DecodeFormRequest("Sjoin\nvt100\n80 25"),
            (FormRequest{Form::Join, "vt100", {80, 25}, {}}));
  // Sizes are refused here where the client's own are clamped: a front would already have turned
  // 0x25 into 80x25, so a 0 or a 1001 on this link cannot be its work. One bad line, such as
  // LD_PRELOAD, sinks the whole request and is not just left out.
  const std::string hostile[] = {
      "",
      "S",
      "Sroot\nvt100\n80 25",
      "Sjoin\0x\nvt100\n80 25",
      "Ajoin",
      "Sjoin\n../../etc/passwd\n80 25",
      "Sjoin\nvt100\n80",
      "Sjoin\nvt100\n0 25",
      "Sjoin\nvt100\n80 1001",
      "Sjoin\nvt100\n-1 25",
      "Sjoin\nvt100\n80 25 ",
      "Sjoin\nvt100\n80 25\nLD_PRELOAD=/tmp/x.so",
      "Sjoin\nvt100\n80 25\nLANG=$(reboot)",
      "Sjoin\nvt100\n80 25\nLANG",
      "Sjoin\nvt100\n80 25\nLANG=C\nLANG=C\nLANG=C\nLANG=C\nLANG=C",
  };
  for (const std::string& message : hostile) {
    SCOPED_TRACE(testing::PrintToString(message));
    EXPECT_FALSE(DecodeFormRequest(message));
  }
}

TEST(InputBudget, HoldsOneSecondAndRefillsContinuously) {
  InputBudget budget(100, 0);
  EXPECT_TRUE(budget.Take(100, 0));  // a whole second's worth at once: a paste
  EXPECT_FALSE(budget.Take(1, 0));   // and not a byte more
  // One byte every 10 ms is exactly the rate, so each step must earn back exactly what it takes. A
  // refill that only counted whole seconds would run dry before the first one was over.
  InputBudget steady(100, 0);
  for (int ms = 0; ms < 10000; ms += 10) {
    ASSERT_TRUE(steady.Take(1, ms)) << ms;  // 100 bytes a second go on for ever
  }
  InputBudget refill(100, 0);
  EXPECT_TRUE(refill.Take(100, 0));
  EXPECT_TRUE(refill.Take(50, 500));  // half a second later, half of it is back
  EXPECT_FALSE(refill.Take(1, 500));
  // Each step takes 2 bytes and earns back 1, so the 100 saved up run out after about a second,
  // well inside the two seconds allowed.
  InputBudget flood(100, 0);
  bool caught = false;
  for (int ms = 0; ms < 2000 && !caught; ms += 10) {
    caught = !flood.Take(2, ms);  // twice the rate
  }
  EXPECT_TRUE(caught);
}

// The line holds the end time in UTC, the client, the program, how it ended, the saved files and
// the length in seconds. A dash stands for no program and for no files, so the fields keep their
// places.
TEST(SessionLog, OneLineWithoutWhatWasTyped) {
  SessionRecord record;
  record.endedAt = 1798133405;  // 2026-12-24T17:30:05Z
  record.client = "127.0.0.1:51234";
  record.program = "joinform";
  record.ending = "exit 0";
  record.files = {"VEL_ART.APP"};
  record.durationMs = 63049;
  EXPECT_EQ(SessionLogLine(record),
            "2026-12-24T17:30:05Z 127.0.0.1:51234 joinform exit 0 saved VEL_ART.APP 63.0s");
  record.files.clear();
  record.program = "-";
  record.ending = "refused: login name";
  // Seconds are rounded to one decimal, not cut off: 950 ms reads 1.0s, and 63049 ms above reads
  // 63.0s.
  record.durationMs = 950;
  EXPECT_EQ(SessionLogLine(record),
            "2026-12-24T17:30:05Z 127.0.0.1:51234 - refused: login name saved - 1.0s");
}

TEST(TelnetPrompt, TakesTheFormAtEnterAndEditsItsLine) {
  struct Case {
    std::string typed;
    std::optional<Form> form;
    // What goes back to the caller's screen. Each letter taken back shows as backspace, blank,
    // backspace, which wipes it; ignored bytes send nothing.
    std::string echo;
  };
  // In the fifth row "jo" loses its o, gains an x, then loses both letters to two DELs, so the j
  // typed last is the whole answer. The row with a NUL is 7 characters long because it takes in
  // the literal's closing NUL: it ends in CR NUL, as telnet sends Return, and that NUL adds
  // nothing.
  const Case cases[] = {
      {"join\r", Form::Join, "join\r\n"},
      {"ORDER\r", Form::Order, "ORDER\r\n"},
      {"j\r", Form::Join, "j\r\n"},
      {"o\r", Form::Order, "o\r\n"},
      {"jo\bx\x7f\x7fj\r", Form::Join, "jo\b \bx\b \b\b \bj\r\n"},
      {"\b\bj\r", Form::Join, "j\r\n"},                 // nothing to take back
      {"\x1b[Aj\x1bOP\x1b[6~\r", Form::Join, "j\r\n"},  // keys are not letters
      {"jo in\r", Form::Join, "join\r\n"},              // blanks are dropped
      {std::string("jo\0in\r", 7), Form::Join, "join\r\n"},
      {"join", std::nullopt, "join"},  // no Enter yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    TelnetPrompt whole;
    const TelnetPrompt::Step step = whole.Feed(c.typed);
    EXPECT_EQ(step.form, c.form);
    EXPECT_EQ(step.echo, c.echo);
    // Fed one byte at a time, the prompt has to remember a half-read escape sequence between
    // calls, or the "A" of an arrow key would land in the answer.
    TelnetPrompt split;  // a byte a packet
    std::optional<Form> form;
    for (const char byte : c.typed) {
      // Once a form is chosen the remaining bytes are not fed, so a later empty result cannot
      // replace it.
      form = form ? form : split.Feed({&byte, 1}).form;
    }
    EXPECT_EQ(form, c.form);
  }
}

TEST(TelnetPrompt, AsksAgainThenGivesUpAndKeepsAnswersShort) {
  TelnetPrompt prompt;
  const auto again = prompt.Feed("root\r");
  EXPECT_FALSE(again.form);
  EXPECT_FALSE(again.givenUp);
  EXPECT_EQ(again.echo, "root" + std::string(kTelnetPromptAgain) + std::string(kTelnetPrompt));
  EXPECT_FALSE(prompt.Feed("\r").givenUp);  // an empty answer is a wrong one
  // The third wrong answer ends the asking. An extra letter is enough to make it wrong.
  EXPECT_TRUE(prompt.Feed("joinx\r").givenUp);

  TelnetPrompt flood;  // 16 letters at most are kept and echoed
  const auto step = flood.Feed(std::string(100000, 'a'));
  EXPECT_EQ(step.echo, std::string(kTelnetAnswerLength, 'a'));
  // Twenty backspaces clear the 16 letters kept, and the 4 left over do nothing. Letters beyond
  // the sixteenth were dropped, not stored, so they need no erasing.
  EXPECT_EQ(flood.Feed(std::string(20, '\b') + "order\r").form, Form::Order);
  // Both checks set aside the prompt's first two characters. The rest must have no line break and
  // fit in 79 columns, so that it stays on one row of an 80-column terminal.
  EXPECT_EQ(kTelnetPrompt.find('\n', 2), std::string_view::npos);  // one line
  EXPECT_LE(kTelnetPrompt.size() - 2, 79U);
}

TEST(FormWatch, TheFirstCutThatAppliesIsKeptAndTheHangupRunsItsCourse) {
  struct Case {
    ClientFacts client;
    std::int64_t atMs;  // since the form started; the last key at 1000 ms
    Cut cut;
  };
  // When several reasons apply at once, the order is client gone, server stop, input flood,
  // session time, idle. Idle runs from the last key: 601,000 - 1,000 is exactly 600 seconds and
  // cuts, one millisecond less does not. At 3,600,000 both clocks have run out, and session time
  // wins.
  const Case cases[] = {
      {{}, 60'000, Cut::None},
      {{.gone = true, .stopRequested = true, .inputFlood = true}, 0, Cut::ClientLeft},
      {{.stopRequested = true, .inputFlood = true}, 0, Cut::ServerStop},
      {{.inputFlood = true}, 0, Cut::InputRate},
      {{}, 3'600'000, Cut::SessionTime},  // before idle: both apply
      {{}, 601'000, Cut::Idle},
      {{}, 600'999, Cut::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atMs);
    // A session limit of 3600 seconds, an idle limit of 600, and a form started at 0 ms.
    FormWatch watch(3600, 600, 0);
    watch.Typed(1000);
    watch.Turn(c.client, -1, c.atMs);
    EXPECT_EQ(watch.cut(), c.cut);
  }
  // With no terminal left to signal, it is closed at once and given up on after twice the grace.
  FormWatch watch(3600, 600, 0);
  EXPECT_EQ(watch.Turn({.stopRequested = true}, -1, 100), FormWatch::Step::kCloseTerminal);
  // The facts are empty from here on, yet the hangup carries on: one stop request is enough. The
  // wait counts from the cut at 100 ms, and the limit itself still falls within it.
  EXPECT_EQ(watch.Turn({}, -1, 100 + 2 * kHangupGraceMs), FormWatch::Step::kGoOn);
  EXPECT_EQ(watch.Turn({}, -1, 101 + 2 * kHangupGraceMs), FormWatch::Step::kGiveUp);
  EXPECT_EQ(watch.cut(), Cut::ServerStop);
}

TEST(FormWatch, EndingsInTheLogsWords) {
  const int exited0 = 0;      // wait status of exit(0)
  const int hungUp = SIGHUP;  // of death by SIGHUP
  struct Case {
    Cut cut;
    // Empty when no wait status was had from the program; the log then calls it signal KILL.
    std::optional<int> status;
    bool restore;
    bool line;
    std::string log;
  };
  // The terminal is restored and a line shown only when the door cut a client that is still there.
  // A normal exit needs neither, and after "client left" nobody is there to see them, so the log
  // also leaves out the signal.
  const Case cases[] = {
      {Cut::None, exited0, false, false, "exit 0"},
      {Cut::Idle, hungUp, true, true, "idle, signal HUP"},
      {Cut::ServerStop, std::nullopt, true, true, "server stopped, signal KILL"},
      {Cut::ClientLeft, hungUp, false, false, "client left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    const FormEnding ending = EndingOf(c.cut, c.status);
    EXPECT_EQ(ending.restore, c.restore);
    EXPECT_EQ(!ending.line.empty(), c.line);
    EXPECT_EQ(ending.log, c.log);
  }
}

}  // namespace
}  // namespace velmora::door
