// The kit against real SDL drivers, in real time: the disk driver captures what the kit
// delivers to the device; without a driver the player still moves on the tick timer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "music/music_kit.h"
#include "music/sample_stats.h"
#include "music/song_builder.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;  // the disk driver takes the rate asked for
// Two bytes for each 16-bit mono sample: 88,200 bytes of the capture are one second of sound.
constexpr std::size_t kBytesPerSecond = kRate * 2;

// Polls until `done` holds or `limit` has passed; true if it held.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit) {
  // The condition is tested before the clock, so it is tried at least once however short the
  // limit. The deadline is checked between polls 5 ms apart and cannot interrupt a `done` that
  // blocks.
  const auto until = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > until) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::int16_t> ReadSamples(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // The capture is raw samples with no header; halving the size drops an odd last byte, so the
  // copy stays within both buffers.
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

class DiskCapture : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running side by side from writing to one
    // file.
    path_ = std::filesystem::temp_directory_path() /
            ("velmora-music-" + std::to_string(::getpid()) + ".raw");
    // These must be set before StartSong, because that is where the kit opens its device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // write as fast as the kit renders
  }
  void TearDown() override {
    std::filesystem::remove(path_);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
  }
  bool Captured(double seconds) {
    std::error_code error;
    return std::filesystem::file_size(path_, error) >= seconds * kBytesPerSecond;
  }

  std::filesystem::path path_;
};

TEST_F(DiskCapture, KitDeliversTheSongToTheDevice) {
  // Declared before the kit so that it is destroyed after it: the player needs the song's bytes
  // for as long as it may play.
  const std::vector<std::uint8_t> song = DemoSong();
  auto kit = OpenMusicKit();
  kit->StartSong(song);
  ASSERT_TRUE(WaitFor([&] { return Captured(3.0); }, std::chrono::seconds(10)));
  const PlayerInfo info = kit->ReadPlayerInfo();
  kit->StopSong();
  EXPECT_GT(info.row, 0);
  const std::vector<std::int16_t> samples = ReadSamples(path_);
  // The wait above guarantees these 132,300 samples. The file is read only after StopSong has
  // closed the device, so it no longer grows.
  const std::span<const std::int16_t> first(samples.data(), 3 * kRate);
  EXPECT_GT(Peak(first), 2000);
  // A clipped sample would give a peak of 32767 or 32768, so this also shows that the song stays
  // off the rails.
  EXPECT_LT(Peak(first), 32767);
}

TEST_F(DiskCapture, FadeOutEndsInSilenceBeforeStop) {
  const std::vector<std::uint8_t> song = DemoSong();
  auto kit = OpenMusicKit();
  kit->StartSong(song);
  ASSERT_TRUE(WaitFor([&] { return Captured(1.0); }, std::chrono::seconds(10)));
  kit->FadeOutSong();
  std::error_code error;
  // Bytes to a sample index; the positions below count from here.
  const std::size_t fadeStart = std::filesystem::file_size(path_, error) / 2;
  // Five seconds past the fade's start leave 1.5 s, or 66,150 samples, after `silentFrom`, more
  // than the 44,100 required below.
  ASSERT_TRUE(
      WaitFor([&] { return Captured(fadeStart / double(kRate) + 5.0); }, std::chrono::seconds(10)));
  kit->StopSong();
  const std::vector<std::int16_t> samples = ReadSamples(path_);
  const std::size_t silentFrom = fadeStart + static_cast<std::size_t>(3.5 * kRate);
  ASSERT_GT(samples.size(), silentFrom + kRate);
  // The first half second must still be loud, which tells a gradual fade from a sudden cut.
  EXPECT_GT(Peak(std::span(samples).subspan(fadeStart, kRate / 2)), 1000);
  EXPECT_LE(Peak(std::span(samples).subspan(silentFrom)), 2);
}

TEST(NoAudioDevice, PlayerStillMovesAtTheTimerRate) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const std::vector<std::uint8_t> song = DemoSong();
  auto kit = OpenMusicKit();
  const auto start = Clock::now();
  kit->StartSong(song);
  // Speed 2: row 4 plays on tick 9, 8 x 54.9 ms after the first.
  PlayerInfo seen;
  ASSERT_TRUE(WaitFor(
      [&] {
        // The snapshot that ends the wait is kept, so the checks below all look at the same
        // moment.
        seen = kit->ReadPlayerInfo();
        return seen.row >= 4;
      },
      std::chrono::seconds(3)));
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  kit->StopSong();
  // Eight ticks take about 0.44 s. The lower bound catches a timer that runs too fast, the wide
  // upper one allows for a busy machine.
  EXPECT_GT(elapsed, 0.40);
  EXPECT_LT(elapsed, 1.5);
  // A row lasts two ticks, about 110 ms, so polling every 5 ms sees row 4 before row 5 replaces
  // it.
  EXPECT_EQ(seen.row, 4);
  EXPECT_EQ(seen.note[0], 56);
  EXPECT_EQ(seen.playing, 255);
  EXPECT_EQ(kit->ReadPlayerInfo().playing, 0);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace velmora
