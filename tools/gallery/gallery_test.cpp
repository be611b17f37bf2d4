// The gallery tool: the scene machine's steps on a small program, the virtual-clock music kit's
// tick rate, the comparison of a gallery with the committed one, and the real scenes reaching
// the screens their pictures are named after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "joinform/join_look.h"
#include "orderform/art/order_art.h"
#include "toolkit/console.h"
#include "tools/gallery/clocked_music_kit.h"
#include "tools/gallery/gallery_files.h"
#include "tools/gallery/scene_machine.h"
#include "tools/gallery/scenes.h"
#include "tools/pictures/png_image.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Rests once for a key and shows it, then polls for a second key without resting, as the
// information screen does, and ends.
void SmallProgram(Console& console) {
  console.WriteText("ready");
  // Nothing is queued here, so this is the run's one rest: at-rest shots and the script's first
  // Keys step are carried out inside this call.
  const KeyCode key = console.GetKeyCode();
  console.MoveCursor(1, 2);
  console.WriteChar(key);
  console.DelayMs(100);
  console.MoveCursor(1, 3);
  console.WriteText("later");
  // Each turn moves the virtual clock 10 ms. The loop ends when a KeysLater key arrives; without
  // one the machine's ten-minute stall limit breaks it off with a SceneError.
  while (!console.KeyWaiting()) {
    console.DelayMs(10);
  }
  console.MoveCursor(1, 4);
  console.WriteChar(console.GetKeyCode());
  console.DelayMs(1);
}

// The script has no thread of its own: its steps run inside the console's calls to the machine. A
// SceneError thrown there passes up through SmallProgram to the caller, and Finish may be called
// only once the program has returned.
std::vector<Shot> RunSmallProgram(std::vector<SceneStep> steps) {
  SceneMachine machine(std::move(steps));
  Console console(machine, kJoinCursorValues);
  SmallProgram(console);
  return machine.Finish();
}

// Columns and rows count from 1. Nothing is trimmed, so an empty row of the default width reads as
// five spaces.
std::string Row(const Shot& shot, int row, int width = 5) {
  std::string text;
  for (int column = 1; column <= width; ++column) {
    text += static_cast<char>(shot.frame.screen.At(column, row).character);
  }
  return text;
}

// The key x goes in at time 0. The word "later" is on the screen from 100 ms, but its shot asks
// for 200 ms after the keys, so the frame at 200,000 microseconds is taken. The key y is due 500
// ms after x, not after the shot that stands before it in the script.
TEST(SceneMachineTest, TakesEachShotAtItsMomentAndTypesLateKeysWithoutARest) {
  const std::vector<Shot> shots = RunSmallProgram({
      ShotAtRest("rest"),
      Keys("x"),
      ShotWhen("key shown", TextAt(1, 2, "x")),
      KeysLater(500, "y"),
      ShotWhen("later", TextAt(1, 3, "later"), 200),
      Final("end"),
  });
  // An assertion that ends the test, because the lines below index the four shots.
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots[0].name, "rest");
  EXPECT_EQ(Row(shots[0], 1), "ready");
  EXPECT_EQ(Row(shots[0], 2), "     ");
  EXPECT_EQ(Row(shots[1], 2, 1), "x");
  // A rest takes no virtual time: the key is handed over and shown with the clock still at 0.
  EXPECT_EQ(shots[1].frame.time, 0);
  EXPECT_EQ(Row(shots[2], 3), "later");
  EXPECT_EQ(shots[2].frame.time, 200'000);
  EXPECT_EQ(Row(shots[3], 4, 1), "y");
  EXPECT_GE(shots[3].frame.time, 500'000);
}

// The cases fail at different places: a rest with no steps left, a key name that is parsed when
// its step is reached, a rest while a ShotWhen is still open, a poll that outlasts the stall
// limit, and a program that ends with a step undone. In the last one y arrives without a rest, so
// the shot "gone" is left for Finish to report.
TEST(SceneMachineTest, AScriptThatDoesNotFitNamesWhere) {
  const struct {
    std::vector<SceneStep> steps;
    const char* message;
  } kCases[] = {
      {{}, "waits for a key after the script's last step"},
      {{Keys("{f13}")}, "unknown key {f13}"},
      {{ShotWhen("never", TextAt(1, 1, "no such text")), Keys("x")},
       "waits for a key before the screen never"},
      {{Keys("x")}, "nothing happened for ten minutes"},
      {{Keys("x"), KeysLater(1, "y"), ShotAtRest("gone")}, "ended before the screen gone"},
  };
  for (const auto& c : kCases) {
    try {
      RunSmallProgram(c.steps);
      // Reached when nothing was thrown; it records the failure and lets the remaining cases run.
      ADD_FAILURE() << "no error; expected: " << c.message;
    } catch (const SceneError& error) {
      // The wanted text is looked for as a part of the message, since some messages also quote the
      // script or name the next step.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(ClockedMusicKitTest, TicksAtThePcTimerRateOfTheVirtualClock) {
  HeadlessMachine machine;
  KeyQueue keys;
  ClockedMusicKit music(machine);
  const PlayerInfo idle = IdlePlayerInfo();
  const PlayerInfo before = music.ReadPlayerInfo();
  EXPECT_EQ(std::memcmp(&before, &idle, sizeof idle), 0);
  music.StartSong(OrderSong);
  const struct {
    // Typed as Micros but counted in whole seconds; the loop multiplies by 1,000,000.
    Micros seconds;
    long ticks;  // seconds * 1,193,182 / 65,536, rounded down
  } kCases[] = {{0, 0}, {1, 18}, {10, 182}, {3600, 65543}};
  for (const auto& c : kCases) {
    // The deadline is a point on the clock, not a length: the third case pumps until 10 s, which
    // is 9 s more, and expects 182 ticks in all. The hour's 65,543 ticks show that the count goes
    // on past 16 bits.
    machine.Pump(keys, c.seconds * 1'000'000);
    music.ReadPlayerInfo();
    EXPECT_EQ(music.ticks(), c.ticks) << c.seconds << " s";
  }
  EXPECT_EQ(music.ReadPlayerInfo().playing, 255);
  music.StopSong();
  EXPECT_EQ(music.ReadPlayerInfo().playing, 0);
}

class CompareGalleryTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("gallery-test-" + std::to_string(getpid()));
    fs::create_directories(fresh_);
    fs::create_directories(committed_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Binary mode keeps "\r\n" as the two bytes given. An existing file is replaced, which is how a
  // case overwrites what Both wrote.
  static void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A black picture of the given size, with one pixel changed if asked.
  static void PutPng(const fs::path& path, int width, int height, int changedPixel = -1) {
    // The pixels start at zero, which is black. A pixel's index is y * width + x, and -1 stands
    // for no change because 0 is a real pixel.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    if (changedPixel >= 0) {
      pixels[changedPixel] = 0xFFFFFF;
    }
    // WritePngFile returns an empty string on success. The assertion leaves this helper when it
    // fails, not the test that called it.
    ASSERT_EQ(WritePngFile(path.string(), width, height, pixels), "");
  }
  // One screen and one saved file, the same in both.
  void Both() {
    for (const fs::path& dir : {fresh_, committed_}) {
      // A screen is 80 x 25 cells of two bytes, the character and then its attribute, which makes
      // 4000 bytes. The picture beside it has 9 x 16 pixels to a cell: 720 x 400.
      Put(dir / "menu.bin", std::string(4000, 'a'));
      PutPng(dir / "menu.png", 720, 400);
      Put(dir / "VEL_CODE.APP", "handle - nyx\r\n");
    }
  }

  fs::path root_;
  fs::path fresh_ = root_ / "fresh";
  fs::path committed_ = root_ / "committed";
};

// Each case starts from two equal galleries, makes one change and compares the whole list of
// problems, so a report too many fails like one too few. Differences are wanted from both sides: a
// file that is only in the fresh gallery is missing, one only in the committed gallery is no
// longer made, and a name with a leading dot is passed over.
TEST_F(CompareGalleryTest, NamesEachScreenOrFileThatDiffers) {
  std::string moved(4000, 'a');
  // Offset 2 * (1360 + 52) = 2824 is even, so the character changes and not the attribute.
  moved[2 * (80 * 17 + 52)] = 'b';  // column 53, row 18
  std::string twice = moved;
  // Offset 3998 is the character of the last cell, column 80 of row 25. The report counts it but
  // still names the first difference.
  twice[3998] = 'c';
  const struct {
    const char* what;
    std::function<void(const fs::path& fresh, const fs::path& committed)> change;
    std::vector<std::string> problems;
  } kCases[] = {
      {"nothing", [](auto&, auto&) {}, {}},
      {"one cell",
       [&](auto&, auto& c) { Put(c / "menu.bin", moved); },
       {"menu.bin: the screen differs in 1 cell, at column 53, row 18"}},
      {"two cells",
       [&](auto&, auto& c) { Put(c / "menu.bin", twice); },
       {"menu.bin: the screen differs in 2 cells, first at column 53, row 18"}},
      {"a saved file",
       [](auto&, auto& c) { Put(c / "VEL_CODE.APP", "handle - \r\n"); },
       {"VEL_CODE.APP: differs from what the program saves"}},
      {"a new screen",
       [](auto& f, auto&) { Put(f / "info.bin", std::string(4000, 'i')); },
       {"info.bin: missing"}},
      {"an old screen",
       [](auto&, auto& c) { Put(c / "loading.bin", std::string(4000, 'l')); },
       {"loading.bin: no longer made by the gallery"}},
      {"a picture of another size",
       [](auto&, auto& c) { PutPng(c / "menu.png", 640, 400); },
       {"menu.png: not a PNG of the screen's size"}},
      {"no picture at all",
       [](auto&, auto& c) { Put(c / "menu.png", "\x89PNG"); },
       {"menu.png: not a PNG of the screen's size"}},
      {"a changed pixel",
       [](auto&, auto& c) { PutPng(c / "menu.png", 720, 400, 3 * 720 + 5); },
       {"menu.png: the picture differs in 1 pixel, at x 5, y 3"}},
      {"hidden files", [](auto&, auto& c) { Put(c / ".gitattributes", "*.APP -text\n"); }, {}},
  };
  for (const auto& c : kCases) {
    Both();
    c.change(fresh_, committed_);
    EXPECT_EQ(CompareGallery(fresh_, committed_), c.problems) << c.what;
    // Both rewrites just its own three files in each directory. A file that a case added, such as
    // info.bin, would turn up in the next case if the directories were not emptied.
    fs::remove_all(fresh_);
    fs::remove_all(committed_);
    fs::create_directories(fresh_);
    fs::create_directories(committed_);
  }
}

// What each picture must show, so that a changed program cannot leave a script ending on the
// wrong screen unnoticed.
TEST(GalleryScenesTest, EveryShotShowsTheScreenItIsNamedAfter) {
  // The rows stand in the order the shots are taken, scene after scene, because the loop below
  // pairs them by index. Adding a shot to a script means adding its row at the same place here.
  const struct {
    const char* shot;
    int column;
    int row;
    const char* text;
  } kScreens[] = {
      {"joinform-fade", 9, 19, ""},  // the fade is checked by its palette below
      {"joinform-opening", 16, 19, "v e l m o r a !"},
      {"joinform-menu", 53, 18, "a r t i s t"},
      {"joinform-general", 37, 15, "general info (screen 1)"},
      {"joinform-artist-2", 37, 15, "artist (screen 2)"},
      {"joinform-artist-3", 37, 15, "artist (screen 3)"},
      {"joinform-coder-2", 37, 15, "coder (screen 2)"},
      {"joinform-coder-3", 37, 15, "coder (screen 3)"},
      {"joinform-saving", 71, 1, "saving..."},
      {"joinform-saved", 71, 1, "  done..."},
      {"joinform-distro-2", 37, 15, "distro (screen 2)"},
      {"joinform-distro-3", 37, 15, "distro (screen 3)"},
      {"joinform-closing-saved", 63, 20, "thanx for filling"},
      {"joinform-closing-unsaved", 64, 20, "yeah thats right,"},
      {"orderform-loading", 48, 22, "wringing quorbles neck"},
      {"orderform-menu", 47, 22, " ansi "},
      {"orderform-info", 1, 20, "pattern ["},
      {"orderform-contact", 14, 16, "nyx"},
      {"orderform-order", 1, 16, "who should do this vga/rip"},
      {"orderform-closing", 43, 17, "thanks for requesting from velmora."},
  };
  std::vector<Shot> shots;
  std::set<std::string> files;
  for (const Scene& scene : GalleryScenes()) {
    SceneResult result = RunScene(scene);
    shots.insert(shots.end(), result.shots.begin(), result.shots.end());
    for (const auto& [name, bytes] : result.files) {
      files.insert(name);
    }
  }
  // The counts must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(shots.size(), std::size(kScreens));
  for (std::size_t i = 0; i < shots.size(); ++i) {
    EXPECT_EQ(shots[i].name, kScreens[i].shot);
    // TextAt serves here as a plain check on a frame. An empty text accepts whatever the frame
    // holds, as in the row of the fade.
    EXPECT_TRUE(TextAt(kScreens[i].column, kScreens[i].row, kScreens[i].text)(shots[i].frame))
        << kScreens[i].shot << " lacks \"" << kScreens[i].text << "\"";
  }
  // DAC levels run from 0 to 63, so a white strictly between them was caught while the fade was
  // under way.
  const DacEntry white = ColourOf(shots[0].frame.dac, 15);
  EXPECT_GT(white.red, 0);
  EXPECT_LT(white.red, 63);
  // Index 16 is orderform-info. Its meters are tested with the same limit of 40 cells that the
  // script waited for.
  EXPECT_TRUE(LiveMeters(40)(shots[16].frame));
  EXPECT_EQ(files, (std::set<std::string>{"VEL_CODE.APP", "VGARIP_R.VEL"}));
}

}  // namespace
}  // namespace velmora
