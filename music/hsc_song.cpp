// Bounded reads of an HSC song and the order-list rules.
#include "music/hsc_song.h"

#include <algorithm>

namespace velmora {

namespace {
constexpr std::uint8_t kFirstInvalidPattern = 0x32;
constexpr std::uint8_t kMarkerBit = 0x80;
constexpr std::uint8_t kEndOfSong = 0xFF;
constexpr int kLastJumpTarget = 48;
}  // namespace

HscCell HscSong::Cell(int pattern, int row, int channel) const {
  if (pattern < 0 || pattern >= StoredPatterns()) {
    return {};
  }
  const std::size_t offset =
      kPatternOffset + kPatternBytes * pattern + 18 * static_cast<std::size_t>(row) + 2 * channel;
  return {bytes_[offset], bytes_[offset + 1]};
}

int HscSong::StoredPatterns() const {
  if (bytes_.size() < kPatternOffset) {
    return 0;
  }
  return static_cast<int>(
      std::min<std::size_t>((bytes_.size() - kPatternOffset) / kPatternBytes, kMaxPatterns));
}

std::optional<int> FindPatternSlot(const HscSong& song, int position) {
  // One step more than there are slots: a chain that visits every slot without finding a
  // pattern goes round for ever.
  for (int step = 0; step <= HscSong::kOrderSlots; ++step) {
    if (position >= HscSong::kOrderSlots) {
      position = 0;
    }
    const std::uint8_t entry = song.OrderEntry(position);
    if (entry < kFirstInvalidPattern) {
      return position;
    }
    if ((entry & kMarkerBit) != 0 && entry != kEndOfSong) {
      const int target = entry & 0x7F;
      position = target <= kLastJumpTarget ? target : 0;
    } else {
      position = 0;
    }
  }
  return std::nullopt;
}

std::vector<int> OrderWalk(const HscSong& song) {
  std::vector<int> walk;
  std::optional<int> slot = FindPatternSlot(song, 0);
  while (slot && std::find(walk.begin(), walk.end(), *slot) == walk.end()) {
    walk.push_back(*slot);
    slot = FindPatternSlot(song, *slot + 1);
  }
  return walk;
}

}  // namespace velmora
