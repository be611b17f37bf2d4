// Every screen of the gallery as a caller with a CP437 ANSI-BBS terminal sees it: each scene's
// shots drawn by the frame writer's ANSI-BBS profiles (CTerm, and the plain ANSI.SYS set) into
// a small screen model of such a terminal, and what the model shows compared cell for cell
// with the committed gallery. Each shot is drawn whole on a fresh screen, and also after the
// scene's previous shot, as the differences a session sends.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal_traits.h"
#include "tests/ansi_bbs_screen.h"
#include "tools/gallery/scenes.h"
#include "tools/pictures/screen_dump.h"

namespace velmora {
namespace {

// What the session sends a CTerm terminal before the first frame: autowrap off, DoorWay on.
constexpr std::string_view kCTermEntry = "\x1b[?7l\x1b[=255h";

// A .bin as the eye sees it: a blank's foreground and blink, and a steady full block's
// background, cannot be seen, so they are cleared; every blank is a space.
std::vector<std::uint8_t> Seen(std::vector<std::uint8_t> bin) {
  for (std::size_t i = 0; i + 1 < bin.size(); i += 2) {
    const std::uint8_t c = bin[i];
    const CellAttribute a = bin[i + 1];
    if (c == 0 || c == ' ' || c == 0xFF) {
      bin[i] = ' ';
      bin[i + 1] = MakeAttribute(0, BackgroundOf(a));
    } else if (c == 0xDB && !BlinksIn(a)) {
      bin[i + 1] = MakeAttribute(ForegroundOf(a), 0);
    }
  }
  return bin;
}

std::vector<std::uint8_t> GalleryBin(const std::string& name) {
  std::ifstream in(std::string(VELMORA_GALLERY_DIR) + "/" + name + ".bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The first cell where the two differ, as "column,row", or "" when none does.
std::string FirstDifference(const std::vector<std::uint8_t>& shown,
                            const std::vector<std::uint8_t>& wanted) {
  for (std::size_t i = 0; i < shown.size() && i < wanted.size(); i += 2) {
    if (shown[i] != wanted[i] || shown[i + 1] != wanted[i + 1]) {
      return std::to_string(i / 2 % kScreenColumns + 1) + "," +
             std::to_string(i / 2 / kScreenColumns + 1);
    }
  }
  return shown.size() == wanted.size() ? "" : "size";
}

void ExpectShows(const AnsiBbsScreen& terminal, const Shot& shot) {
  const std::vector<std::uint8_t> wanted = GalleryBin(shot.name);
  ASSERT_EQ(wanted.size(), 4000U) << shot.name;
  EXPECT_EQ(FirstDifference(Seen(FrameBin(terminal.Shown(), terminal.ShownDac())), Seen(wanted)),
            "");
  EXPECT_EQ(terminal.faults, std::vector<std::string>{});
  if (!shot.frame.cursor.Hidden()) {
    EXPECT_EQ(terminal.Shown().cursorRow, shot.frame.screen.cursorRow);
    EXPECT_EQ(terminal.Shown().cursorColumn, shot.frame.screen.cursorColumn);
  }
}

TEST(AnsiBbsReplay, EveryGalleryScreenArrivesCellForCell) {
  std::vector<std::vector<Shot>> scenes;
  for (const Scene& scene : GalleryScenes()) {
    scenes.push_back(RunScene(scene).shots);
  }
  std::size_t shots = 0;
  for (const std::vector<Shot>& scene : scenes) {
    shots += scene.size();
  }
  ASSERT_EQ(shots, 20U);  // every screen of docs/gallery
  for (const AnsiBbs kind : {AnsiBbs::kCTerm, AnsiBbs::kPlain}) {
    const bool cterm = kind == AnsiBbs::kCTerm;
    const TerminalTraits traits = ChooseTraits(TerminalFacts{}, kind);
    for (const std::vector<Shot>& shots : scenes) {
      FrameWriter sessionWriter(traits);
      AnsiBbsScreen session(cterm);
      session.Feed(cterm ? kCTermEntry : "");
      for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name + (cterm ? " on CTerm" : " on ANSI.SYS"));
        FrameWriter writer(traits);
        AnsiBbsScreen alone(cterm);
        alone.Feed(cterm ? kCTermEntry : "");
        std::string out;
        writer.Render(shot.frame.screen, shot.frame.dac, shot.frame.cursor, out);
        alone.Feed(out);
        ExpectShows(alone, shot);
        out.clear();
        sessionWriter.Render(shot.frame.screen, shot.frame.dac, shot.frame.cursor, out);
        session.Feed(out);
        ExpectShows(session, shot);
      }
    }
  }
}

}  // namespace
}  // namespace velmora
