// The system-information screen.
//
//   row 3    disksize [N] KB                     row 10-18  one FM channel each:
//   row 4    free space [N] KB                     col 2    marker 254 (15: a note started on the
//   row 6    80586 Compatible CPU [.]                       latest tick, else 8) and two blanks
//              CpuType [name   ]                   then     "instrument #: " nn, "note: " nn,
//   row 8    song [...]  size [...]  dos version            16 meter pairs and the value in 3
//              [N]   mode [...]                             cells; a 255 leaves its piece out
//   row 20   pattern [n]   track [n]   posistion [n]
#include "orderform/system_info.h"

#include <algorithm>
#include <limits>
#include <string>

#include "orderform/art/order_art.h"
#include "orderform/request_kind.h"
#include "toolkit/pictures.h"
#include "toolkit/text_effects.h"

namespace velmora {
namespace {

constexpr std::uint8_t kSquare = 254;
constexpr std::uint8_t kCheckMark = 251;
constexpr std::uint8_t kLeftOut = 255;
constexpr int kMeterPairs = 16;
constexpr int kBright = 15;
constexpr int kDark = 8;
constexpr int kFirstChannelRow = 10;

void WriteMeterPair(Console& console, int colour) {
  console.SetTextColor(colour);
  console.WriteChar(kSquare);
  console.WriteChar(kSquare);
}

// One blank before a value below 10, so one- and two-digit values line up.
void WriteTwoCellValue(Console& console, std::string_view label, std::uint8_t value) {
  console.SetTextColor(kDark);
  console.WriteText(label);
  console.SetTextColor(kBright);
  if (value < 10) {
    console.WriteChar(' ');
  }
  console.WriteNumber(value);
  console.WriteText("  ");
}

void DrawMeterFrames(Console& console) {
  for (int row = kFirstChannelRow; row < kFirstChannelRow + 9; ++row) {
    console.MoveCursor(33, row);
    for (int pair = 0; pair < kMeterPairs; ++pair) {
      WriteMeterPair(console, kDark);
    }
    console.SetTextColor(kBright);
    console.WriteText("  0");
  }
}

// The mode DOS's major version suggests: 7 is the DOS under Windows 95, below it plain DOS.
// Nothing newer ever reported above 7; it reads as Windows 95's too.
std::string_view ModeText(int major) { return major >= 7 ? "Windows95 (MTask)]" : "MSDos]"; }

void DrawChannelRow(Console& console, const PlayerInfo& info, int channel) {
  console.MoveCursor(2, kFirstChannelRow + channel);
  console.SetTextColor(info.started[channel] != 0 ? kBright : kDark);
  console.WriteChar(kSquare);
  console.WriteText("  ");
  if (info.instrument[channel] != kLeftOut) {
    WriteTwoCellValue(console, "instrument #: ", info.instrument[channel]);
  }
  if (info.note[channel] != kLeftOut) {
    WriteTwoCellValue(console, "note: ", info.note[channel]);
  }
  if (const int level = info.meter[channel]; level != kLeftOut) {
    for (int pair = 0; pair < level; ++pair) {
      WriteMeterPair(console, kBright);
    }
    for (int step = level; step < kMeterPairs; ++step) {
      WriteMeterPair(console, kDark);
    }
    console.SetTextColor(kBright);
    console.WriteText(level < 10 ? "  " : level < 100 ? " " : "");
    console.WriteNumber(level);
  }
}

// Waits out the next vertical retrace, so the live view makes one pass per display frame. The
// emulated display has no retrace of its own length: its end falls with the next frame's start.
void WaitRetraceEnd(Console& console) { console.WaitVerticalRetrace(); }

}  // namespace

std::int32_t KilobytesShown(std::int64_t bytes) {
  // In 64 bits: a signed 32-bit byte count would overflow on any disk over 2 GiB.
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(bytes / 1024, std::numeric_limits<std::int32_t>::max()));
}

void DrawSystemFacts(Console& console, const SystemFacts& facts) {
  console.SetTextColor(kBright);
  console.MoveCursor(1, 3);
  console.WriteText("disksize [");
  console.WriteNumber(KilobytesShown(facts.disk.totalBytes));
  console.WriteText("] KB ");
  console.MoveCursor(1, 4);
  console.WriteText("free space [");
  console.WriteNumber(KilobytesShown(facts.disk.freeBytes));
  console.WriteText("] KB ");

  console.MoveCursor(1, 6);
  console.WriteText("80586 Compatible CPU [ ]    CpuType [       ]");
  if ((facts.cpu & kCpuidPresent) != 0) {
    console.MoveCursor(23, 6);
    console.WriteChar(kCheckMark);
  }
  // The nine-character "8088/8086" runs over the closing bracket and the cell after it.
  console.MoveCursor(38, 6);
  if ((facts.cpu & kNecV20) != 0) {
    console.WriteText("V20/V30");
  } else if (FamilyOf(facts.cpu) < CpuNames.size()) {
    console.WriteText(CpuNames[FamilyOf(facts.cpu)]);
  } else {
    console.WriteText("unknown");
  }

  // The song's title and size are fixed texts, not taken from the stored song.
  console.MoveCursor(1, 8);
  console.WriteText("song [TRELLUNE]   size [7347]   dos version [");
  console.WriteNumber(facts.version.major);
  console.WriteText("]   mode [");
  console.WriteText(ModeText(facts.version.major));
}

void DrawPlayerInfo(Console& console, const PlayerInfo& info) {
  for (int channel = 0; channel < 9; ++channel) {
    DrawChannelRow(console, info, channel);
  }
  console.SetTextColor(kBright);
  console.MoveCursor(1, 20);
  console.WriteText("pattern [");
  console.WriteNumber(info.orderPosition);
  console.WriteText("]   track [");
  console.WriteNumber(info.pattern);
  console.WriteText("]   posistion [");
  console.WriteNumber(info.row);
  console.WriteText("] ");
}

void ShowSystemInfo(Console& console, Host& host, MusicKit& music, CpuProbe& probe) {
  // The mode switch loads the standard palette, so this screen shows at once, with no fade-in.
  console.FadeToBlack();
  console.ClearScreen();
  console.SetTextMode();
  console.HideCursor();
  DrawMeterFrames(console);
  DrawSystemFacts(console, SystemFacts{host.CurrentDisk(), host.Version(), IdentifyCpu(probe)});

  // One snapshot and one redraw per display frame, at least once, until a key waits.
  do {
    const PlayerInfo info = music.ReadPlayerInfo();
    WaitRetraceEnd(console);
    DrawPlayerInfo(console, info);
  } while (!console.KeyWaiting());
  // Only the first byte: an extended key's scan code stays pending for the menu.
  console.GetKeyCode();

  console.BlackOutPalette();
  console.ClearScreen();
  ShowScreenImage(console.screen(), OrderMenuImage);
  console.FadeToPalette();
  WriteAt(console, 48, 22, 11, 0, kMenuSeparator);
}

}  // namespace velmora
