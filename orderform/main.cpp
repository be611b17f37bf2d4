// orderform: the command line, then the terminal or a window, the real clock and keyboard,
// files in the current directory, the music kit and this machine's processor. Ctrl-C and
// SIGINT act as Ctrl-Break here.
#include "music/music_kit.h"
#include "orderform/order_form.h"
#include "orderform/order_look.h"
#include "platform/host/cpu_probe.h"
#include "platform/host/real_host.h"
#include "platform/launch/launch.h"
#include "toolkit/console.h"

namespace {

constexpr velmora::ProgramText kText{
    .name = "orderform",
    .summary = "velmora's request form: a kind of work, a contact and an order page, Alt-S saves.",
    .keys =
        "  Enter          choose the kind; next field\n"
        "  Left, Right    previous, next kind; move in the field\n"
        "  Up, Down       previous, next field\n"
        "  PgUp, PgDn     previous, next page\n"
        "  Alt-S          save to ANSI_REQ.VEL, ASCI_REQ.VEL, VGARIP_R.VEL or CODE_REQ.VEL\n"
        "  F1             in the menu: the system information; any key returns\n"
        "  Esc            back to the menu; from the menu, the closing screen\n"
        "  Home, End, Insert, Delete, Backspace, Ctrl-Y   edit the field\n"
        "  Ctrl-C         Ctrl-Break: stop at once (exit status 255)\n"};

}  // namespace

int main(int argc, char** argv) {
  return velmora::Launch({.text = kText, .ctrlCIsBreak = true}, argc, argv,
                         [](velmora::Machine& machine) {
                           velmora::RealHost host;
                           auto music = velmora::OpenMusicKit();
                           velmora::HostCpuProbe probe;
                           velmora::Console console(machine, velmora::kOrderCursorValues);
                           velmora::OrderForm form(console, host, *music, probe);
                           return form.Run();
                         });
}
