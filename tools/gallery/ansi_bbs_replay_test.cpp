// Every screen of the gallery as a caller with a CP437 ANSI-BBS terminal sees it: each scene's
// shots drawn by the frame writer's ANSI-BBS profiles (CTerm, and the plain ANSI.SYS set) into
// a small screen model of such a terminal, and what the model shows compared cell for cell
// with the committed gallery (without CTerm, the look-alikes of 01-1F and 7F in place of those
// glyphs). Each shot is drawn whole on a fresh screen, and also after the scene's previous
// shot, as the differences a session sends.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/cp437.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_traits.h"
#include "tests/ansi_bbs_screen.h"
#include "tests/seen_cells.h"
#include "tools/gallery/scenes.h"
#include "tools/pictures/screen_dump.h"

namespace velmora {
namespace {

// What the session sends before the first frame: on CTerm autowrap off, then the modes.
std::string Entry(const TerminalTraits& traits) {
  TerminalModes modes(traits, Multiplexer::kNone);
  return (traits.cterm ? "\x1b[?7l" : "") + modes.Enter(true);
}

// Without CTerm the glyphs of 01-1F and 7F arrive as their look-alikes, and only they differ.
void ExpectShows(const AnsiBbsScreen& terminal, const Shot& shot, bool cterm) {
  std::vector<std::uint8_t> wanted =
      ReadBin(std::string(VELMORA_GALLERY_DIR) + "/" + shot.name + ".bin");
  ASSERT_EQ(wanted.size(), 4000U) << shot.name;
  if (!cterm) {
    wanted = WithGlyphs(std::move(wanted), PrintableCp437);
  }
  EXPECT_EQ(FirstDifference(SeenCells(FrameBin(terminal.Shown(), terminal.ShownDac())),
                            SeenCells(wanted)),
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
      session.Feed(Entry(traits));
      for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name + (cterm ? " on CTerm" : " on ANSI.SYS"));
        FrameWriter writer(traits);
        AnsiBbsScreen alone(cterm);
        alone.Feed(Entry(traits));
        std::string out;
        writer.Render(shot.frame.screen, shot.frame.dac, shot.frame.cursor, out);
        alone.Feed(out);
        ExpectShows(alone, shot, cterm);
        out.clear();
        sessionWriter.Render(shot.frame.screen, shot.frame.dac, shot.frame.cursor, out);
        session.Feed(out);
        ExpectShows(session, shot, cterm);
      }
    }
  }
}

}  // namespace
}  // namespace velmora
