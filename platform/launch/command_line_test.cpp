// The command line read into a display choice, or into the text and status that end the
// program at once; and the display taken when none is asked for.
#include "platform/launch/command_line.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The keys end in a newline because the help must end with exactly this text.
constexpr ProgramText kText{"joinform", "The summary line.", "  Alt-S  save\n"};

using Args = std::vector<std::string_view>;

// Each row is compared as a whole LaunchChoice, so a field the row does not name must still have
// its default. That is how "--aspect=1:1" shows that the window is implied while aspect43 stays
// false.
TEST(CommandLine, ChoosesTheDisplay) {
  struct Case {
    Args args;
    LaunchChoice choice;
  };
  // The rows cover no arguments at all, both spellings of a value ("--scale 3" and "--scale=2"), a
  // repeated flag, which does no harm, and a door path, which leaves the display automatic.
  const Case cases[] = {
      {{}, {}},
      {{"--terminal"}, {.display = DisplayChoice::kTerminal}},
      {{"--window"}, {.display = DisplayChoice::kWindow}},
      {{"--scale", "3"}, {.display = DisplayChoice::kWindow, .scale = 3}},
      {{"--window", "--scale=2", "--aspect", "4:3"},
       {.display = DisplayChoice::kWindow, .scale = 2, .aspect43 = true}},
      {{"--aspect=1:1"}, {.display = DisplayChoice::kWindow}},
      {{"--window", "--window"}, {.display = DisplayChoice::kWindow}},
      {{"--door", "/bbs/node1/DOOR32.SYS"}, {.doorFile = "/bbs/node1/DOOR32.SYS"}},
      {{"--door=DOOR.SYS"}, {.doorFile = "DOOR.SYS"}},
  };
  for (const Case& c : cases) {
    // Names the arguments in a failure's message, since all rows share the same checks.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto parsed = ParseCommandLine(kText, "1.2.3", c.args);
    // Stops the test on the wrong alternative; std::get on the next line would throw instead.
    ASSERT_TRUE(std::holds_alternative<LaunchChoice>(parsed));
    EXPECT_EQ(std::get<LaunchChoice>(parsed), c.choice);
  }
}

TEST(CommandLine, AnswersOrRefusesAtOnce) {
  // Written out here rather than taken from the parser, so a change to the usage text has to be
  // made in both places.
  const std::string usage =
      "Usage: joinform [--terminal | --window | --door FILE] [--scale N] [--aspect 4:3]\n"
      "       [--help] [--version]\n";
  struct Case {
    Args args;
    int status;
    std::string err;  // exactly, when refused
  };
  // "--bogus --help" is refused although help is asked for, because the first argument that
  // settles the matter wins. The scale rows try both sides of the range, 0 and 17, and a number
  // with something after it. "--door" and "--door=" fail differently: the first has no value, the
  // second an empty one.
  const Case cases[] = {
      {{"--help"}, 0, ""},
      {{"--bogus", "--help"}, 2, "joinform: unknown option '--bogus'\n" + usage},
      {{"--version"}, 0, ""},
      {{"-h"}, 0, ""},
      {{"-x"}, 2, "joinform: unknown option '-x'\n" + usage},
      {{"file.txt"}, 2, "joinform: unexpected argument 'file.txt'\n" + usage},
      {{"--scale"}, 2, "joinform: option '--scale' needs a value\n" + usage},
      {{"--scale", "0"},
       2,
       "joinform: --scale takes a whole number from 1 to 16, not '0'\n" + usage},
      {{"--scale=17"},
       2,
       "joinform: --scale takes a whole number from 1 to 16, not '17'\n" + usage},
      {{"--scale", "2x"},
       2,
       "joinform: --scale takes a whole number from 1 to 16, not '2x'\n" + usage},
      {{"--aspect", "16:9"}, 2, "joinform: --aspect takes 4:3 (or 1:1), not '16:9'\n" + usage},
      {{"--terminal", "--scale", "2"},
       2,
       "joinform: --terminal does not go with --window, --scale or --aspect\n" + usage},
      {{"--door"}, 2, "joinform: option '--door' needs a value\n" + usage},
      {{"--door="}, 2, "joinform: --door needs the drop file's path\n" + usage},
      {{"--door", "DOOR32.SYS", "--window"},
       2,
       "joinform: --door does not go with --terminal, --window, --scale or --aspect\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto parsed = ParseCommandLine(kText, "1.2.3", c.args);
    ASSERT_TRUE(std::holds_alternative<LaunchReply>(parsed));
    const LaunchReply& reply = std::get<LaunchReply>(parsed);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.err, c.err);
    // Output is there exactly when the status is 0: a refusal leaves standard output empty, and
    // help and version must print something.
    EXPECT_EQ(reply.out.empty(), c.status != 0);
  }

  // The table checks only that help and version print something; here the texts themselves are
  // checked, help by its start, its end and one option between, version in full.
  const LaunchReply help = std::get<LaunchReply>(ParseCommandLine(kText, "1.2.3", {"--help"}));
  EXPECT_TRUE(help.out.starts_with(usage + "The summary line.\n")) << help.out;
  EXPECT_NE(help.out.find("--aspect 4:3"), std::string::npos);
  EXPECT_TRUE(help.out.ends_with("Keys:\n  Alt-S  save\n")) << help.out;
  EXPECT_EQ(std::get<LaunchReply>(ParseCommandLine(kText, "1.2.3", {"--version"})).out,
            "joinform (velmora forms) 1.2.3\n");
}

TEST(CommandLine, ResolvesTheAutomaticDisplay) {
  using enum DisplayChoice;
  struct Case {
    DisplayChoice chosen;
    bool onTerminal;
    bool haveDisplay;
    DisplayChoice display;
  };
  // The first four rows are every combination for the automatic choice. The last two ask for the
  // opposite of what automatic would pick, to show that a display asked for by name is kept.
  const Case cases[] = {
      {kAutomatic, true, true, kTerminal}, {kAutomatic, true, false, kTerminal},
      {kAutomatic, false, true, kWindow},  {kAutomatic, false, false, kTerminal},
      {kWindow, true, false, kWindow},     {kTerminal, false, true, kTerminal},
  };
  for (const Case& c : cases) {
    // The message prints the row as digits: "001" is kAutomatic, not on a terminal, with a
    // display.
    EXPECT_EQ(ResolveDisplay(c.chosen, c.onTerminal, c.haveDisplay), c.display)
        << static_cast<int>(c.chosen) << c.onTerminal << c.haveDisplay;
  }
}

}  // namespace
}  // namespace velmora
