// The system-information screen that F1 opens from the kind menu: the disk's size and free
// space, the processor, the host's version, and a live view of the music player until a key.
#pragma once

#include <cstdint>

#include "music/music_kit.h"
#include "orderform/cpu_identify.h"
#include "toolkit/console.h"
#include "toolkit/host.h"

namespace velmora {

// What the screen reports about the machine, gathered afresh on every visit.
struct SystemFacts {
  DiskFigures disk;
  HostVersion version;
  CpuType cpu = 0;
};

// Whole kilobytes as the screen shows them: the remainder dropped, an invalid drive (-1) as 0,
// and no more than WriteNumber takes.
std::int32_t KilobytesShown(std::int64_t bytes);

// Rows 3 to 8: disk, processor, song and version lines.
void DrawSystemFacts(Console& console, const SystemFacts& facts);
// Rows 10 to 18 (one per FM channel) and the position line on row 20, written over in place.
void DrawPlayerInfo(Console& console, const PlayerInfo& info);

// The whole visit: returns with the menu picture and its separator line back on screen. Only
// the first byte of the key that ends it is read.
void ShowSystemInfo(Console& console, Host& host, MusicKit& music, CpuProbe& probe);

}  // namespace velmora
