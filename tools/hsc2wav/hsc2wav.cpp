// hsc2wav input.hsc output.wav [seconds]: renders an HSC song through the kit's own player
// and emulator to a 16-bit mono 44.1 kHz WAV file, for listening and for review with sox.
// Without a length it renders one pass of the order list (until play comes back to a slot
// already played), at most ten minutes. Prints what it found about the song.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "music/sample_stats.h"
#include "music/song_renderer.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kBlock = 256;
constexpr double kLongestPass = 600.0;

// RIFF/WAVE with one PCM chunk: "RIFF" size "WAVE", "fmt " 16 (format 1, channels,
// rate, bytes per second, block align, bits), "data" size, samples; all little-endian.
void AppendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

std::string WavFile(const std::vector<std::int16_t>& samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  AppendLittleEndian(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  AppendLittleEndian(out, 16, 4);
  AppendLittleEndian(out, 1, 2);
  AppendLittleEndian(out, 1, 2);
  AppendLittleEndian(out, kSampleRate, 4);
  AppendLittleEndian(out, kSampleRate * 2, 4);
  AppendLittleEndian(out, 2, 2);
  AppendLittleEndian(out, 16, 2);
  out += "data";
  AppendLittleEndian(out, dataBytes, 4);
  for (std::int16_t s : samples) {
    AppendLittleEndian(out, static_cast<std::uint16_t>(s), 2);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: hsc2wav input.hsc output.wav [seconds]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "hsc2wav: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::vector<std::uint8_t> song((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  const double seconds = argc == 4 ? std::atof(argv[3]) : kLongestPass;
  if (!(seconds > 0)) {
    std::cerr << "hsc2wav: the length must be a positive number of seconds\n";
    return 2;
  }

  velmora::SongRenderer renderer(kSampleRate);
  renderer.Start(song);
  const auto limit = static_cast<std::size_t>(seconds * kSampleRate);
  std::vector<std::int16_t> samples;
  samples.reserve(limit);
  std::int16_t block[kBlock];
  int loopPosition = -1;
  int loopRow = -1;
  double passSeconds = 0;
  while (samples.size() < limit) {
    const std::size_t count = std::min<std::size_t>(kBlock, limit - samples.size());
    renderer.Render({block, count});
    samples.insert(samples.end(), block, block + count);
    const velmora::HscPlayer& player = renderer.player();
    if (player.loops() > 0 && loopPosition < 0) {
      loopPosition = player.info().orderPosition;
      loopRow = player.info().row;
    }
    const bool nextPassBegun = loopPosition >= 0 && (player.info().orderPosition != loopPosition ||
                                                     player.info().row != loopRow);
    if (nextPassBegun && passSeconds == 0) {
      passSeconds = static_cast<double>(samples.size()) / kSampleRate;
      if (argc == 3) {
        break;
      }
    }
    if (!player.playing() && argc == 3) {
      break;
    }
  }

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << WavFile(samples);
  out.close();
  if (!out) {
    std::cerr << "hsc2wav: cannot write " << argv[2] << "\n";
    return 1;
  }

  const velmora::HscSong view(song);
  const int peak = velmora::Peak(samples);
  std::printf("%s: %zu bytes, %d whole patterns, order walk of %zu slots\n", argv[1], song.size(),
              view.StoredPatterns(), velmora::OrderWalk(view).size());
  if (passSeconds > 0) {
    std::printf("one pass of the order list: %.1f s\n", passSeconds);
  }
  if (!renderer.player().playing()) {
    std::printf("the order list leads to no pattern: play stopped\n");
  }
  if (renderer.player().playedMissingPattern()) {
    std::printf("warning: the order list plays a pattern the file does not hold\n");
  }
  std::printf("wrote %.1f s to %s, peak %.1f dBFS\n",
              static_cast<double>(samples.size()) / kSampleRate, argv[2],
              peak == 0 ? -99.0 : 20 * std::log10(peak / 32768.0));
  return 0;
}
