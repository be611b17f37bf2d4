// The music of the web page, as a small WebAssembly module of its own that the page's audio
// worklet instantiates: the HSC player on the OPL2 emulator, rendering the worklet's blocks in
// sample time. The worklet copies the song in, then calls these from its audio thread.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "music/song_renderer.h"

namespace {

std::vector<std::uint8_t> song;
std::vector<std::int16_t> block;
std::vector<float> shown;  // the block as the audio graph takes it, -1 to 1
int peak = 0;              // the largest sample since the last look
std::unique_ptr<velmora::SongRenderer> renderer;
bool playing = false;
velmora::PlayerInfo info = velmora::IdlePlayerInfo();

}  // namespace

extern "C" {

// Room for a song of `size` bytes, which the worklet then fills.
__attribute__((export_name("velmora_song_buffer"))) std::uint8_t* SongBuffer(int size) {
  song.assign(static_cast<std::size_t>(size), 0);
  return song.data();
}

__attribute__((export_name("velmora_start"))) void Start(int sampleRate) {
  renderer = std::make_unique<velmora::SongRenderer>(sampleRate);
  renderer->Start(song);
  playing = true;
  info = renderer->player().info();
}

__attribute__((export_name("velmora_fade"))) void Fade() {
  if (renderer) {
    renderer->StartFade();
  }
}

__attribute__((export_name("velmora_stop"))) void Stop() {
  if (renderer) {
    renderer->Stop();
    playing = false;
    info = renderer->player().info();
  }
}

// The next `count` samples (mono), or silence when no song plays, as floats for the audio graph.
__attribute__((export_name("velmora_render"))) const float* Render(int count) {
  block.assign(static_cast<std::size_t>(count), 0);
  if (playing) {
    renderer->Render(block);
    info = renderer->player().info();
  }
  shown.resize(block.size());
  for (std::size_t i = 0; i < block.size(); ++i) {
    shown[i] = static_cast<float>(block[i]) / 32768.0f;
    peak = std::max(peak, std::abs(static_cast<int>(block[i])));
  }
  return shown.data();
}

// The largest sample magnitude rendered since the last call (0-32768).
__attribute__((export_name("velmora_peak"))) int Peak() {
  const int result = peak;
  peak = 0;
  return result;
}

// The player's 40-byte snapshot after the latest block.
__attribute__((export_name("velmora_info"))) const velmora::PlayerInfo* Info() { return &info; }

}  // extern "C"
