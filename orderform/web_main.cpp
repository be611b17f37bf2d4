// orderform on a web page: the canvas and the page's keys (Ctrl-C and the page's Ctrl-Break
// button are Ctrl-Break), files in the page's storage, the music in the page's audio worklet,
// and the processor probe of a machine that is not an x86.
#include "orderform/order_form.h"
#include "orderform/order_look.h"
#include "platform/host/cpu_probe.h"
#include "platform/web/web_host.h"
#include "platform/web/web_music_kit.h"
#include "platform/web/web_session.h"
#include "toolkit/console.h"

int main() {
  return velmora::RunInBrowser({.ctrlCIsBreak = true}, [](velmora::Machine& machine) {
    velmora::WebHost host;
    velmora::WebMusicKit music;
    velmora::HostCpuProbe probe;
    velmora::Console console(machine, velmora::kOrderCursorValues);
    velmora::OrderForm form(console, host, music, probe);
    return form.Run();
  });
}
