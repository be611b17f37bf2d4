// Commands to VelmoraAudio (page.js), which passes them to the worklet.
#include "platform/web/web_music_kit.h"

#include <emscripten.h>

#include "music/hsc_player.h"

// clang-format off
EM_JS(void, velmora_start_song, (const std::uint8_t* song, int size), {
  VelmoraAudio.startSong(HEAPU8.slice(song, song + size));
});
EM_JS(void, velmora_fade_song, (), { VelmoraAudio.fadeSong(); });
EM_JS(void, velmora_stop_song, (), { VelmoraAudio.stopSong(); });
// The 40 bytes of the latest snapshot into `info`; 0 when the worklet has sent none yet.
EM_JS(int, velmora_player_info, (std::uint8_t* info), {
  const latest = VelmoraAudio.playerInfo();
  if (!latest) {
    return 0;
  }
  HEAPU8.set(latest, info);
  return 1;
});
// clang-format on

namespace velmora {

void WebMusicKit::StartSong(std::span<const std::uint8_t> song) {
  velmora_start_song(song.data(), static_cast<int>(song.size()));
}

void WebMusicKit::FadeOutSong() { velmora_fade_song(); }

// The worklet renders nothing after the message arrives; the song's bytes were copied.
void WebMusicKit::StopSong() { velmora_stop_song(); }

PlayerInfo WebMusicKit::ReadPlayerInfo() {
  PlayerInfo info;
  if (velmora_player_info(reinterpret_cast<std::uint8_t*>(&info)) == 0) {
    return IdlePlayerInfo();
  }
  return info;
}

}  // namespace velmora
