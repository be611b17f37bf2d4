// joinform on a web page: the canvas and the page's keys, files in the page's storage, the
// music in the page's audio worklet. Ctrl-Break is switched off in this program.
#include "joinform/join_form.h"
#include "joinform/join_look.h"
#include "platform/web/web_host.h"
#include "platform/web/web_music_kit.h"
#include "platform/web/web_session.h"
#include "toolkit/console.h"

int main() {
  return velmora::RunInBrowser({.ctrlCIsBreak = false}, [](velmora::Machine& machine) {
    velmora::WebHost host;
    velmora::WebMusicKit music;
    velmora::Console console(machine, velmora::kJoinCursorValues);
    velmora::JoinForm form(console, host, music);
    return form.Run();
  });
}
