// A readable text notation for HSC songs, compiled to the song file's bytes.
//
//   # a comment: from a '#' that starts a word to the end of the line
//   instrument 0 "bass"                      instruments 0-8 start on channels 0-8
//     modulator multiplier=1 level=18 attack=15 decay=5 sustain=7 release=6 wave=0
//     carrier   multiplier=1 level=0  attack=15 decay=3 sustain=4 release=7 sustaining=1
//     feedback=6 connection=fm finetune=0
//   order 0 1 2 1 3 loop 1                   patterns in play order; "loop N" jumps to slot N
//   pattern 0
//   0  | C-2 F2 | C-4 .. | --- .. | off .. | i09 .. | ...
//
// Operator fields (0 when not given): tremolo, vibrato, sustaining, ksr (0/1), multiplier
// (0-15), ksl (0-3), level (0-63, 0 loudest), attack, decay, sustain, release (0-15), wave (0-3).
// Instrument fields: feedback (0-7), connection (fm or additive), finetune (0-15).
// A pattern row is its number (0-63) and up to nine cells, channel 0 first; rows not written
// are empty. A cell is a note (C-4, F#2: octaves 0-7), "---" for none, "off" for key off or
// "iNN" (hex) for an instrument change, then an effect of two hex digits or "..". Only the
// effects every HSC player agrees on are accepted: 00, 01 (break), 1n/2n (slides), An, Bn, Cn
// (levels) and Fn (speed n+1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "music/hsc_song.h"

namespace velmora {

// The file layout, as the player reads it.
constexpr std::size_t kHscInstrumentBytes = HscSong::kOrderOffset;
constexpr std::size_t kHscOrderSlots = HscSong::kOrderSlots;
constexpr std::size_t kHscPatternBytes = HscSong::kPatternBytes;
constexpr std::size_t kHscHeaderBytes = HscSong::kPatternOffset;

constexpr std::size_t HscSongBytes(int patterns) {
  return kHscHeaderBytes + static_cast<std::size_t>(patterns) * kHscPatternBytes;
}

struct CompiledSong {
  std::vector<std::uint8_t> bytes;
  std::string error;  // "line N: ..." or a whole-song fault; empty on success
};

// Compiles the notation to a song of exactly `patterns` patterns.
CompiledSong CompileSong(std::string_view source, int patterns);

// Checks a finished HSC file against what our songs promise: its size, and an order list that
// ends inside its 51 slots and reaches only patterns that exist, never jumping onto a jump.
std::string CheckHscSong(const std::vector<std::uint8_t>& song, int patterns);

}  // namespace velmora
