// The Machine served by a web page: frames drawn by the pixel renderer into the page's canvas,
// keys from the page's key events, the page's clock. Waiting hands control back to the browser
// (the program's stack is kept by Asyncify), so the page stays alive while a program waits.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pixels/pixel_renderer.h"
#include "platform/web/web_keys.h"
#include "toolkit/machine.h"

namespace velmora {

class WebMachine : public Machine {
 public:
  WebMachine(const VgaFont& font, bool ctrlCIsBreak);

  void Present(const Screen& screen, const Dac& dac, CursorShape cursor) override;
  void Pump(KeyQueue& keys, Micros deadline) override;
  Micros Now() override;
  void Beep() override;

 private:
  std::uint64_t FrameAt(Micros time) const;
  Micros FrameStart(std::uint64_t frame) const;
  void Paint(std::uint64_t frame);
  // Moves the page's waiting key events into the queue; whether any keystroke came.
  bool TakeKeys(KeyQueue& keys);

  const VgaFont& font_;
  WebKeyboard keyboard_;
  Micros opened_;
  Screen screen_;
  Dac dac_{};
  CursorShape cursor_;
  bool painted_ = false;
  std::optional<std::uint64_t> repaintAt_;  // the frame the painted picture is due again
  std::vector<Pixel> pixels_;               // in the canvas's byte order
};

}  // namespace velmora
