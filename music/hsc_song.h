// A bounded view of an HSC song in memory, and the walk through its order list.
//
// File layout (no header, no multi-byte fields):
//   0     128 instruments x 12 bytes
//   1536  order list, 51 slots: 0x00-0x31 pattern, 0x80-0xB0 jump to slot (value & 0x7F),
//         0xFF end (loop to slot 0); anything else is treated as the end
//   1587  patterns, 1152 bytes each: 64 rows x 9 cells x (note byte, effect byte)
// Only whole patterns count. Every read is checked against the bytes actually given: a
// missing instrument or order byte reads 0, a pattern that is not stored reads as empty rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

struct HscCell {
  std::uint8_t note = 0;
  std::uint8_t effect = 0;
};

class HscSong {
 public:
  static constexpr int kInstruments = 128;
  static constexpr int kInstrumentBytes = 12;
  static constexpr std::size_t kOrderOffset = 1536;
  static constexpr int kOrderSlots = 51;
  static constexpr std::size_t kPatternOffset = 1587;
  static constexpr std::size_t kPatternBytes = 1152;
  static constexpr int kRows = 64;
  static constexpr int kChannels = 9;
  static constexpr int kMaxPatterns = 50;

  HscSong() = default;
  explicit HscSong(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t InstrumentByte(int instrument, int index) const {
    return ByteAt(static_cast<std::size_t>(instrument) * kInstrumentBytes + index);
  }
  std::uint8_t OrderEntry(int position) const { return ByteAt(kOrderOffset + position); }
  HscCell Cell(int pattern, int row, int channel) const;
  // Whole patterns present in the bytes.
  int StoredPatterns() const;

 private:
  std::uint8_t ByteAt(std::size_t offset) const {
    return offset < bytes_.size() ? bytes_[offset] : 0;
  }

  std::span<const std::uint8_t> bytes_;
};

// The order-list slot that play continues at when it arrives at `position`: markers are
// followed (at most once per slot), a jump past slot 48, an end or an invalid pattern number
// leads to slot 0, and so does running past the last slot. Empty when the chain never
// reaches a pattern.
std::optional<int> FindPatternSlot(const HscSong& song, int position);

// The order-list slots one pass of the song plays, from slot 0 until play comes back to a
// slot already played. Empty if slot 0 leads to no pattern.
std::vector<int> OrderWalk(const HscSong& song);

}  // namespace velmora
