// The door's checks of what clients send, its option table, its limits and its log line.
#include <gtest/gtest.h>

#include "door/client_input.h"
#include "door/connection_limits.h"
#include "door/door_options.h"
#include "door/input_budget.h"
#include "door/session_log.h"

namespace velmora::door {
namespace {

TEST(ClientInput, LoginNamesPickTheForm) {
  EXPECT_EQ(FormForLogin("join"), Form::Join);
  EXPECT_EQ(FormForLogin("order"), Form::Order);
  for (const char* other : {"", "Join", "join ", "root", "orders", "join\n"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(FormForLogin(other));
  }
  EXPECT_FALSE(FormForLogin(std::string_view("join\0x", 6)));
  EXPECT_EQ(ProgramName(Form::Join), "joinform");
  EXPECT_EQ(ProgramName(Form::Order), "orderform");
}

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

TEST(ClientInput, TerminalSizesStayWithinBounds) {
  struct Case {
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

TEST(ClientInput, OnlyLocaleVariablesWithLocaleValuesPass) {
  EXPECT_EQ(LocaleVariable("LANG", "en_GB.UTF-8"), "LANG=en_GB.UTF-8");
  EXPECT_EQ(LocaleVariable("LC_ALL", "de_DE@euro"), "LC_ALL=de_DE@euro");
  EXPECT_EQ(LocaleVariable("LC_CTYPE", "C.UTF-8"), "LC_CTYPE=C.UTF-8");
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

TEST(DoorOptions, DefaultsAndEveryOption) {
  using Read = std::string (*)(const DoorOptions&);
  struct Row {
    std::vector<std::string> args;
    Read read;
    std::string byDefault;
    std::string given;
  };
  const Row rows[] = {
      {{"--listen", "[::1]:2022"},
       [](const DoorOptions& o) { return o.listenHost + " " + o.listenPort; },
       "127.0.0.1 2222",
       "::1 2022"},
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
       "30",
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
  };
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
}

TEST(DoorOptions, MistakesAreNamedWithStatus2) {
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
      {"--user", ""},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto parsed = ParseDoorOptions(args);
    ASSERT_TRUE(std::holds_alternative<OptionsMessage>(parsed));
    EXPECT_EQ(std::get<OptionsMessage>(parsed).exitCode, 2);
    EXPECT_NE(std::get<OptionsMessage>(parsed).text.find("usage: velmora-door"), std::string::npos);
  }
  for (const char* help : {"--help", "-h"}) {
    const auto parsed = std::get<OptionsMessage>(ParseDoorOptions({help}));
    EXPECT_EQ(parsed.exitCode, 0) << help;
    EXPECT_NE(parsed.text.find("[-h | --help] [--version]"), std::string::npos) << parsed.text;
  }
}

TEST(ConnectionLimits, CountsPerAddressAndOverall) {
  ConnectionLimits limits(3, 2);
  EXPECT_FALSE(limits.Admit("10.0.0.1"));
  EXPECT_FALSE(limits.Admit("10.0.0.1"));
  EXPECT_EQ(limits.Admit("10.0.0.1"), kAddressFull);
  EXPECT_FALSE(limits.Admit("10.0.0.2"));
  EXPECT_EQ(limits.Admit("10.0.0.3"), kServerFull);  // full before the address is counted
  limits.Release("10.0.0.1");
  EXPECT_FALSE(limits.Admit("10.0.0.3"));
  limits.Release("10.0.0.2");
  limits.Release("10.0.0.3");
  limits.Release("10.0.0.1");
  EXPECT_EQ(limits.active(), 0);
  EXPECT_FALSE(limits.Admit("10.0.0.1"));
  EXPECT_FALSE(limits.Admit("10.0.0.1"));
}

TEST(InputBudget, HoldsOneSecondAndRefillsContinuously) {
  InputBudget budget(100, 0);
  EXPECT_TRUE(budget.Take(100, 0));  // a whole second's worth at once: a paste
  EXPECT_FALSE(budget.Take(1, 0));   // and not a byte more
  InputBudget steady(100, 0);
  for (int ms = 0; ms < 10000; ms += 10) {
    ASSERT_TRUE(steady.Take(1, ms)) << ms;  // 100 bytes a second go on for ever
  }
  InputBudget refill(100, 0);
  EXPECT_TRUE(refill.Take(100, 0));
  EXPECT_TRUE(refill.Take(50, 500));  // half a second later, half of it is back
  EXPECT_FALSE(refill.Take(1, 500));
  InputBudget flood(100, 0);
  bool caught = false;
  for (int ms = 0; ms < 2000 && !caught; ms += 10) {
    caught = !flood.Take(2, ms);  // twice the rate
  }
  EXPECT_TRUE(caught);
}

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
  record.durationMs = 950;
  EXPECT_EQ(SessionLogLine(record),
            "2026-12-24T17:30:05Z 127.0.0.1:51234 - refused: login name saved - 1.0s");
}

}  // namespace
}  // namespace velmora::door
