// Audio output through SDL2's audio subsystem alone (no window, no event loop). SDL's own
// environment variables (SDL_AUDIODRIVER, SDL_AUDIO_DEVICE_NAME, SDL_DISKAUDIOFILE...) still
// choose the driver and device. The subsystem is started per device and shut down with it,
// so no SDL thread outlives playback.
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "music/audio_out.h"

namespace velmora {

namespace {

constexpr Uint16 kBufferSamples = 1024;  // 23 ms at 44.1 kHz

class SdlAudioOut final : public AudioOut {
 public:
  SdlAudioOut(SDL_AudioDeviceID device, int rate, Fill* fill)
      : device_(device), rate_(rate), fill_(fill) {}
  ~SdlAudioOut() override {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete fill_;
  }
  int sampleRate() const override { return rate_; }
  void Resume() override { SDL_PauseAudioDevice(device_, 0); }

 private:
  SDL_AudioDeviceID device_;
  int rate_;
  Fill* fill_;
};

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// SDL tries PulseAudio first, and with no server running the PulseAudio client makes
// directories of its own (~/.config/pulse, a pulse-* folder in the temporary directory) before
// it gives up. So a sound server is tried only where its socket (or a setting naming one) is
// there, and ALSA after them; SDL stops at the first driver that starts.
std::string DriverOrder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string run = runtime != nullptr && *runtime != '\0' ? runtime : "";
  std::string order;
  if (Set("PIPEWIRE_REMOTE") || (!run.empty() && Exists(run + "/pipewire-0"))) {
    order += "pipewire,";
  }
  if (Set("PULSE_SERVER") || (!run.empty() && Exists(run + "/pulse/native")) ||
      Exists("/run/pulse/native")) {
    order += "pulseaudio,";
  }
  return order + "alsa";
}

void FillFromCallback(void* userdata, Uint8* stream, int length) {
  auto* fill = static_cast<AudioOut::Fill*>(userdata);
  (*fill)({reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / 2});
}

}  // namespace

std::unique_ptr<AudioOut> OpenAudioOut(int preferredRate, AudioOut::Fill fill) {
  // The terminal layer owns SIGINT and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!Set("SDL_AUDIODRIVER")) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, DriverOrder().c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return nullptr;
  }
  auto* callback = new AudioOut::Fill(std::move(fill));
  SDL_AudioSpec want{};
  want.freq = preferredRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;  // SDL spreads mono over the device's channels
  want.samples = kBufferSamples;
  want.callback = FillFromCallback;
  want.userdata = callback;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    delete callback;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<SdlAudioOut>(device, have.freq, callback);
}

}  // namespace velmora
