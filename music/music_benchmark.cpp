// Figures for the music: seconds of music synthesised per CPU second (player, emulator and
// its rate conversion together), then the share of one core the kit takes while a song
// plays in the background, on each kind of output.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "music/music_kit.h"
#include "music/song_builder.h"
#include "music/song_renderer.h"

namespace velmora {
namespace {

constexpr int kRate = 44100;
constexpr double kSecondsPerIteration = 10.0;

// Nine sustained channels changing notes on every row: the busiest case for the emulator.
std::vector<std::uint8_t> NineChannelSong() {
  SongBuilder builder(1);
  builder.Order({0, 0xFF});
  for (int c = 0; c < 9; ++c) {
    builder.Instrument(c, {.carrierCharacteristic = 0x21,
                           .modulatorCharacteristic = 0x21,
                           .carrierSustainRelease = 0x24,
                           .feedbackConnection = static_cast<std::uint8_t>(c % 2 ? 0x01 : 0x0A)});
    for (int r = 0; r < 64; ++r) {
      builder.Cell(0, r, c, static_cast<std::uint8_t>(25 + (r * 5 + c * 7) % 48));
    }
  }
  return builder.bytes();
}

void RenderSong(benchmark::State& state, const std::vector<std::uint8_t>& song) {
  SongRenderer renderer(kRate);
  renderer.Start(song);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(kSecondsPerIteration * kRate));
  for (auto _ : state) {
    renderer.Render(samples);
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["music_s_per_cpu_s"] =
      benchmark::Counter(kSecondsPerIteration * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RenderDemoSong(benchmark::State& state) { RenderSong(state, DemoSong()); }
void BM_RenderNineChannels(benchmark::State& state) { RenderSong(state, NineChannelSong()); }
BENCHMARK(BM_RenderDemoSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderNineChannels)->Unit(benchmark::kMillisecond);

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Plays the nine-channel song for a few seconds of wall time while this thread sleeps.
void PrintBackgroundShare(const char* label, const char* driver) {
  if (driver != nullptr) {
    setenv("SDL_AUDIODRIVER", driver, 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  const std::vector<std::uint8_t> song = NineChannelSong();
  auto kit = OpenMusicKit();
  kit->StartSong(song);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the device's start-up
  const double cpuBefore = CpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double cpu = CpuSeconds() - cpuBefore;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  kit->StopSong();
  std::printf("background playback, %-28s %6.3f%% of one core\n", label, 100.0 * cpu / wall);
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  velmora::PrintBackgroundShare("SDL dummy device (44.1 kHz):", "dummy");
  velmora::PrintBackgroundShare("default device:", nullptr);
  velmora::PrintBackgroundShare("no device (tick timer):", "no-such-driver");
  return 0;
}
