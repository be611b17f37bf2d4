// The scenes: sample answers that fill every page, the keys that reach every screen, and the
// moments the pictures are taken.
#include "tools/gallery/scenes.h"

#include "joinform/join_form.h"
#include "joinform/join_look.h"
#include "orderform/order_form.h"
#include "orderform/order_look.h"
#include "platform/headless/headless_host.h"
#include "tools/gallery/clocked_music_kit.h"

namespace velmora {
namespace {

// A processor that has CPUID and calls itself family 5, so the information screen always shows
// the check mark and "80586", whatever machine makes the gallery.
class PentiumProbe : public CpuProbe {
 public:
  // Processors from the 80186 on use just the low five bits of a shift count, so a shift by 32
  // leaves the 1 as it was; an 8086 would shift it out to 0.
  std::uint16_t ShiftOneRightBy32() override { return 1; }
  std::uint8_t NecSequenceAl() override { return 0xC3; }
  bool PushSpStoresDecremented() override { return false; }
  bool OperandSizeNopTraps() override { return false; }
  // Says yes for whichever flag bit is asked about, and so also for the ID flag, whose toggling
  // shows that CPUID exists.
  bool FlagBitToggles(std::uint32_t) override { return true; }
  std::uint32_t CpuidLeaf1Eax() override { return 0x0543; }  // family 5, model 4, stepping 3
};

// Characters 0, 32 and 255 have empty shapes in the PC's character set. The attribute is not
// looked at, so a coloured but empty cell is blank too.
bool Blank(const ScreenCell& cell) {
  return cell.character == 0 || cell.character == ' ' || cell.character == 255;
}

// joinform's general page, typed field by field: the left column, then the right.
const char* const kGeneralAnswers =
    "nyx{enter}mara lind{enter}nyx@example.test{enter}19{enter}+46 8 555 0142{enter}"
    "umea, sweden{enter}903 30";

// A shot at rest comes after all the keys before it have been used, so it shows the page filled
// in. The fade and "saving..." pass without a rest and need ShotWhen; by the next rest after
// {alt-s} the corner already reads "done...". From the artist's third page,
// {esc}{down}{enter}{pgdn} leads to the coder's second.
std::vector<SceneStep> JoinFormSaved() {
  return {
      ShotWhen("joinform-fade", HalfLit()),
      ShotAtRest("joinform-opening"),
      Keys("{enter}"),
      ShotAtRest("joinform-menu"),
      Keys(std::string("{enter}") + kGeneralAnswers),
      ShotAtRest("joinform-general"),
      Keys("{pgdn}ansi, ascii, vga{enter}30{enter}none right now{enter}lumen, ice cold"),
      ShotAtRest("joinform-artist-2"),
      Keys("{pgdn}nx{enter}2 or 3{enter}your last pack had the best ansis i have seen all year"
           "{enter}and i want to draw for a group that releases every month"),
      ShotAtRest("joinform-artist-3"),
      Keys("{esc}{down}{enter}{pgdn}pascal, c, asm{enter}40{enter}yes, 4k and 64k"),
      ShotAtRest("joinform-coder-2"),
      Keys("{pgdn}"),
      ShotAtRest("joinform-coder-3"),
      Keys("{alt-s}"),
      ShotWhen("joinform-saving", TextAt(71, 1, "saving...")),
      ShotAtRest("joinform-saved"),
      Keys("{esc}{down}{enter}{pgdn}the dark tower{enter}+46 8 555 0199{enter}4{enter}"
           "spring 1993{enter}renegade 05-05"),
      ShotAtRest("joinform-distro-2"),
      Keys("{pgdn}frostbyte, aurora{enter}600{enter}sweden"),
      ShotAtRest("joinform-distro-3"),
      Keys("{esc}{esc}"),
      Final("joinform-closing-saved"),
  };
}

// Leaves without {alt-s}, which brings up the other closing screen.
std::vector<SceneStep> JoinFormUnsaved() {
  return {
      Keys("{enter}{esc}"),
      Final("joinform-closing-unsaved"),
  };
}

// The information screen does not rest, so the space that ends it is timed: 6000 ms after {f1}.
// The picture may be taken from 3000 ms on, which leaves three seconds for a frame with enough lit
// meters. If none comes, the next rest finds the shot still open and throws.
std::vector<SceneStep> OrderFormRun() {
  return {
      ShotWhen("orderform-loading", TextAt(48, 22, "wringing quorbles neck")),
      ShotAtRest("orderform-menu"),
      Keys("{f1}"),
      KeysLater(6000, " "),
      ShotWhen("orderform-info", LiveMeters(40), 3000),
      Keys("{right}{right}{enter}nyx{enter}none{enter}nyx@example.test{enter}sweden{enter}"
           "the dark tower bbs{enter}your vga screens in the last pack were the best i have seen"
           "{enter}and you answer your mail"),
      ShotAtRest("orderform-contact"),
      Keys("{pgdn}kestrel{enter}umbra{enter}vex{enter}a title screen for my bbs, 640x480 in 16"
           "{enter}colours, with the name \"the dark tower\" in big stone letters{enter}"
           "a tower at night behind it{enter}rip version for the login too if you can{enter}"
           "maybe"),
      ShotAtRest("orderform-order"),
      // Enter ends the last field's edit, so the save holds its answer.
      Keys("{enter}{alt-s}{esc}{esc}"),
      Final("orderform-closing"),
  };
}

}  // namespace

// Compares characters and ignores colours. The text is captured by value, because the test
// outlives this call inside its step. The cast to an unsigned byte lets characters above 127
// match. An empty text accepts every frame.
FramePredicate TextAt(int column, int row, std::string text) {
  return [=](const CapturedFrame& frame) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (frame.screen.At(column + static_cast<int>(i), row).character !=
          static_cast<std::uint8_t>(text[i])) {
        return false;
      }
    }
    return true;
  };
}

FramePredicate HalfLit() {
  return [](const CapturedFrame& frame) {
    const DacEntry white = ColourOf(frame.dac, 15);
    // Full brightness is 63, so 28 to 36 brackets the half at 31.5 and leaves room for a fade that
    // moves in steps.
    if (white.red < 28 || white.red > 36) {
      return false;
    }
    // The palette alone is not enough: one cell that is not blank must be there, or an empty
    // screen at half brightness would pass.
    for (const ScreenCell& cell : frame.screen.cells) {
      if (!Blank(cell)) {
        return true;
      }
    }
    return false;
  };
}

FramePredicate LiveMeters(int cells) {
  return [cells](const CapturedFrame& frame) {
    // A lit cell is the small square, character 254, in bright white. The same square in another
    // colour does not count.
    const auto bright = [&](int column, int row) {
      const ScreenCell& cell = frame.screen.At(column, row);
      return cell.character == 254 && ForegroundOf(cell.attribute) == 15;
    };
    int lit = 0;
    bool started = false;
    // The nine channels are rows 10 to 18. One bright marker in column 2 on any of them is enough,
    // while the lit cells are added up over all nine rows.
    for (int row = 10; row <= 18; ++row) {
      started = started || bright(2, row);
      // From column 5 on, past the channel's marker.
      for (int column = 5; column <= kScreenColumns; ++column) {
        lit += bright(column, row);
      }
    }
    return started && lit >= cells;
  };
}

// The order matters to the test, which pairs the shots of all scenes with its own table by
// position.
std::vector<Scene> GalleryScenes() {
  return {
      {GalleryProgram::kJoinForm, JoinFormSaved()},
      {GalleryProgram::kJoinForm, JoinFormUnsaved()},
      {GalleryProgram::kOrderForm, OrderFormRun()},
  };
}

// The console and the music kit share one machine and so one virtual clock, which ties the music
// to the frames and not to real time. The program runs to its end inside Run, and the script's
// steps are carried out from within it.
SceneResult RunScene(const Scene& scene,
                     std::function<void(const Screen&, const Dac&, CursorShape)> onPresent) {
  SceneMachine machine(scene.steps);
  machine.onPresent = std::move(onPresent);
  HeadlessHost host;
  ClockedMusicKit music(machine);
  ProgramExit exit;
  if (scene.program == GalleryProgram::kJoinForm) {
    Console console(machine, kJoinCursorValues);
    JoinForm form(console, host, music);
    exit = form.Run();
  } else {
    Console console(machine, kOrderCursorValues);
    PentiumProbe probe;
    OrderForm form(console, host, music, probe);
    exit = form.Run();
  }
  // Looked at before Finish, so a program that failed is reported by its exit code and not by the
  // first shot it missed.
  if (exit.code != 0) {
    throw SceneError("the program ended with exit code " + std::to_string(exit.code));
  }
  return SceneResult{machine.Finish(), host.files};
}

}  // namespace velmora
