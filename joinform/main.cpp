// joinform: the command line, then the terminal or a window, the real clock and keyboard,
// files in the current directory and the music kit. Ctrl-Break is switched off in this
// program, so SIGINT from outside ends it like SIGTERM rather than reaching it as a key.
#include "joinform/join_form.h"
#include "joinform/join_look.h"
#include "music/music_kit.h"
#include "platform/host/real_host.h"
#include "platform/launch/launch.h"
#include "toolkit/console.h"

namespace {

constexpr velmora::ProgramText kText{
    .name = "joinform",
    .summary = "velmora's membership application: a role, three pages of questions, Alt-S saves.",
    .keys =
        "  Enter          go on; choose the role; next field\n"
        "  Up, Down       previous, next role or field\n"
        "  Left, Right    move in the field\n"
        "  PgUp, PgDn     previous, next page\n"
        "  Alt-S          save to VEL_ART.APP, VEL_CODE.APP or VEL_DIST.APP\n"
        "  Esc            back to the menu; from the menu, the closing screen\n"
        "  Home, End, Insert, Delete, Backspace, Ctrl-Y   edit the field\n"};

}  // namespace

int main(int argc, char** argv) {
  return velmora::Launch({.text = kText, .ctrlCIsBreak = false}, argc, argv,
                         [](velmora::Machine& machine) {
                           velmora::RealHost host;
                           auto music = velmora::OpenMusicKit();
                           velmora::Console console(machine, velmora::kJoinCursorValues);
                           velmora::JoinForm form(console, host, *music);
                           return form.Run();
                         });
}
