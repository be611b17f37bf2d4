// The real programs as a caller with a CP437 ANSI-BBS terminal meets them: joinform with
// TERM=syncterm (CTerm) and orderform with TERM=ansi, on a pty in a UTF-8 locale, their output
// read through the tests' CP437 screen model. Each menu must match the gallery's cell for cell,
// with nothing sent that such a terminal would take differently; on CTerm a DoorWay Alt-S
// (00 1F) saves; SIGTERM gives the terminal back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/cp437.h"
#include "platform/terminal/pty_test_support.h"
#include "tests/ansi_bbs_screen.h"
#include "tests/screen_text.h"
#include "tests/seen_cells.h"
#include "tools/pictures/screen_dump.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenWaitMs = 30'000;  // the opening's fade and pulse, orderform's loading lines

// The program's output as the terminal has drawn it so far. What comes before the screen's
// first cursor home is the shell's text pushed into the scrollback.
class BbsTerminal {
 public:
  explicit BbsTerminal(bool cterm) : cterm_(cterm), screen_(cterm) {}
  const AnsiBbsScreen& Catch(const std::string& output) {
    if (fed_ == 0) {
      const std::size_t home = output.find("\x1b[H");
      if (home == std::string::npos) {
        return screen_;
      }
      fed_ = home;
    }
    screen_.Feed(std::string_view(output).substr(fed_));
    fed_ = output.size();
    return screen_;
  }
  bool Shows(const std::string& output, const std::string& galleryName) {
    const AnsiBbsScreen& screen = Catch(output);
    std::vector<std::uint8_t> wanted =
        ReadBin(std::string(VELMORA_GALLERY_DIR) + "/" + galleryName + ".bin");
    if (!cterm_) {
      wanted = WithGlyphs(std::move(wanted), PrintableCp437);
    }
    return FirstDifference(SeenCells(FrameBin(screen.Shown(), screen.ShownDac())),
                           SeenCells(wanted)) == "";
  }

 private:
  bool cterm_;
  AnsiBbsScreen screen_;
  std::size_t fed_ = 0;
};

PtyProgram BbsProgram(const char* path, const char* term) {
  return PtyProgram{
      .path = path,
      .environment = {{"TERM", term}, {"LC_ALL", "C.UTF-8"}, {"SDL_AUDIODRIVER", "dummy"}},
      .unset = {"TMUX", "STY", "SSH_TTY", "SSH_CONNECTION", "ESCDELAY", "COLORTERM"},
      .drawn = false};
}

class TerminalBbs : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("velmora-bbs-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    previous_ = fs::current_path();
    fs::current_path(folder_);  // saves land here; the child inherits it
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  fs::path folder_;
  fs::path previous_;
};

TEST_F(TerminalBbs, JoinformOnCTerm) {
  ProgramOnPty form(BbsProgram(JOINFORM_PATH, "syncterm"));
  BbsTerminal terminal(true);
  ASSERT_TRUE(form.ReadUntil([&] { return terminal.Shows(form.output, "joinform-opening"); },
                             kScreenWaitMs));
  form.Type("\r");
  ASSERT_TRUE(
      form.ReadUntil([&] { return terminal.Shows(form.output, "joinform-menu"); }, kScreenWaitMs));
  form.Type("\r");  // the artist's first page
  ASSERT_TRUE(form.ReadUntil("general info", kScreenWaitMs));
  form.Type(std::string_view("\0\x1f", 2));  // Alt-S as DoorWay sends it
  EXPECT_TRUE(form.ReadUntil(
      [&] { return ScreenText(terminal.Catch(form.output).Shown(), 71, 1, 9, 1) == "saving..."; },
      kScreenWaitMs));
  EXPECT_TRUE(form.ReadUntil([&] { return fs::exists(folder_ / "VEL_ART.APP"); }, kScreenWaitMs));
  form.Signal(SIGTERM);
  const int status = form.Wait(ProgramOnPty::kTimeoutMs);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(SameModes(form.Modes(), form.before));
  EXPECT_EQ(terminal.Catch(form.output).faults, std::vector<std::string>{});
  // DoorWay and iCE given back, the palette too.
  const std::string& out = form.output;
  EXPECT_GT(out.rfind("\x1b[=255l"), out.rfind("\x1b[=255h"));
  EXPECT_NE(out.rfind("\x1b[=255l"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?33u", out.rfind("\x1b[?33l")), std::string::npos);
  EXPECT_NE(out.find("\x1b]104\x1b\\", out.rfind("\x1b]4;")), std::string::npos);
}

TEST_F(TerminalBbs, OrderformOnAnsiSys) {
  ProgramOnPty form(BbsProgram(ORDERFORM_PATH, "ansi"));
  BbsTerminal terminal(false);
  ASSERT_TRUE(
      form.ReadUntil([&] { return terminal.Shows(form.output, "orderform-menu"); }, kScreenWaitMs));
  form.Signal(SIGTERM);
  const int status = form.Wait(ProgramOnPty::kTimeoutMs);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(SameModes(form.Modes(), form.before));
  // No private mode and no OSC: such a terminal would print or misread them.
  EXPECT_EQ(terminal.Catch(form.output).faults, std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
