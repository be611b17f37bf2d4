// libFuzzer target for the key decoder: any bytes, with pauses mixed in (FE n: n ms pass).
// It must never crash, never hold more than one sequence's worth of bytes, only give
// keystrokes that a PC keyboard can give, and a control string (a terminal's reply) before the
// bytes must change nothing that comes out of them; the same read as a CTerm terminal in DoorWay
// mode (00 and a scan code). Seeds: key_decoder_seeds/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/pc_keys/pc_keys.h"
#include "platform/terminal/key_decoder.h"

namespace {

bool PcPair(velmora::KeyStroke key) {
  // An extended pair is one a key of the PC's table gives (Alt with the keypad's / and Enter
  // reach A4 and A6, which a DoorWay terminal sends as they are); Ctrl-Break is (0, 0).
  if (key.character != 0 || key == velmora::kCtrlBreak) {
    return true;
  }
  const std::optional<velmora::PcKeyPress> press = velmora::PressOfExtendedScan(key.scan);
  return press && velmora::BiosPair(velmora::PcInput{*press}) == key;
}

constexpr std::string_view kReplies[] = {
    "\x1b]11;rgb:0000/0000/0000\x07",
    "\x1b]4;1;rgb:aaaa/0000/0000\x1b\\",
    "\x1bP>|xterm(379)\x1b\\",
    "\x1bP1$r0 q\x1b\\",
    "\x1b_Gi=31;OK\x1b\\",
    "\x1b^\x1b\\",
    "\x1bXstart\x18",
};

std::vector<velmora::KeyStroke> Decode(std::string_view prefix, const std::uint8_t* data,
                                       std::size_t size, bool cterm) {
  velmora::KeyDecoder decoder(velmora::KeyDecoderSettings{.cterm = cterm});
  std::vector<velmora::KeyStroke> out;
  for (const char c : prefix) {
    decoder.Feed(static_cast<std::uint8_t>(c), out);
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFE && i + 1 < size) {
      decoder.Elapsed(data[++i], out);
    } else {
      decoder.Feed(data[i], out);
    }
    if (decoder.MillisecondsLeft() > velmora::KeyDecoder::kDefaultEscapeMs) {
      std::abort();
    }
  }
  decoder.Elapsed(velmora::KeyDecoder::kDefaultEscapeMs, out);
  if (decoder.Holding()) {
    std::abort();  // after the escape time nothing may stay held
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const bool cterm : {false, true}) {
    const std::vector<velmora::KeyStroke> out = Decode({}, data, size, cterm);
    for (const velmora::KeyStroke key : out) {
      if (!PcPair(key)) {
        std::abort();
      }
    }
    const std::string_view reply = kReplies[size == 0 ? 0 : data[0] % std::size(kReplies)];
    if (Decode(reply, data, size, cterm) != out) {
      std::abort();  // the reply's contents became keys, or changed how the rest was read
    }
  }
  return 0;
}
