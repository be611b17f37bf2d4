// orderform on a terminal: the real clock and keyboard, files in the current directory, the
// music kit and this machine's processor. Terminal Ctrl-C and SIGINT act as Ctrl-Break here.
#include "music/music_kit.h"
#include "orderform/order_form.h"
#include "platform/host/cpu_probe.h"
#include "platform/host/real_host.h"
#include "platform/terminal/terminal_session.h"
#include "toolkit/console.h"

int main() {
  return velmora::RunOnTerminal({.sigintIsCtrlBreak = true}, [](velmora::Machine& machine) {
    velmora::RealHost host;
    auto music = velmora::OpenMusicKit();
    velmora::HostCpuProbe probe;
    velmora::Console console(machine, velmora::kOrderCursorValues);
    velmora::OrderForm form(console, host, *music, probe);
    return form.Run();
  });
}
