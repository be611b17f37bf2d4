// The real music kit: the HSC player on the emulated OPL2, rendered from the audio device's
// callback so the tempo follows sample time exactly. Without a device the player runs on
// the tick timer and writes to no chip, so PlayerInfo moves just the same.
//
// Threads: the program's thread calls the kit; the audio callback or the tick timer plays.
// One mutex guards the renderer, held for one buffer (a few hundred microseconds) at most.
#include "music/music_kit.h"

#include <memory>
#include <mutex>

#include "music/audio_out.h"
#include "music/song_renderer.h"
#include "music/tick_timer.h"

namespace velmora {

namespace {

constexpr int kPreferredRate = 44100;

class RealMusicKit final : public MusicKit {
 public:
  ~RealMusicKit() override { StopSong(); }

  void StartSong(std::span<const std::uint8_t> song) override {
    StopSong();
    std::unique_ptr<AudioOut> audio = OpenAudioOut(kPreferredRate, [this](auto samples) {
      std::lock_guard lock(mutex_);
      renderer_->Render(samples);
    });
    {
      std::lock_guard lock(mutex_);
      renderer_ = std::make_unique<SongRenderer>(audio ? audio->sampleRate() : kPreferredRate);
      renderer_->Start(song);
    }
    if (audio) {
      audio_ = std::move(audio);
      audio_->Resume();
    } else {
      timer_ = std::make_unique<TickTimer>([this] {
        std::lock_guard lock(mutex_);
        renderer_->TickSilently();
      });
    }
  }

  void FadeOutSong() override {
    std::lock_guard lock(mutex_);
    if (renderer_) {
      renderer_->StartFade();
    }
  }

  void StopSong() override {
    // The playing thread ends first, so nothing renders after the chip is silenced.
    timer_.reset();
    audio_.reset();
    std::lock_guard lock(mutex_);
    if (renderer_) {
      renderer_->Stop();
    }
  }

  void ReleaseSong() override {}

  PlayerInfo ReadPlayerInfo() override {
    std::lock_guard lock(mutex_);
    return renderer_ ? renderer_->player().info() : IdlePlayerInfo();
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<SongRenderer> renderer_;
  std::unique_ptr<AudioOut> audio_;
  std::unique_ptr<TickTimer> timer_;
};

}  // namespace

std::unique_ptr<MusicKit> OpenMusicKit() { return std::make_unique<RealMusicKit>(); }

}  // namespace velmora
