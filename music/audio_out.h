// Sound output: the device pulls mono 16-bit samples from a callback on its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace velmora {

class AudioOut {
 public:
  using Fill = std::function<void(std::span<std::int16_t> samples)>;

  // Closing returns only after the callback has run for the last time and the library's
  // threads are gone.
  virtual ~AudioOut() = default;
  // The rate the device was opened at; the callback must render at it.
  virtual int sampleRate() const = 0;
  // Opened devices start paused, so the caller can prepare for the rate first.
  virtual void Resume() = 0;
};

// Opens the default output device, or the one the audio library's own settings choose.
// Empty when there is none or the library refuses; nothing is printed either way.
std::unique_ptr<AudioOut> OpenAudioOut(int preferredRate, AudioOut::Fill fill);

}  // namespace velmora
