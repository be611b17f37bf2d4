// Frames, keys and waits on the page. The page's side (VelmoraPage in page.js) draws the RGBA
// bytes, queues key events and resolves a wait early when a key arrives.
#include "platform/web/web_machine.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

#include "toolkit/console.h"

// clang-format off
EM_JS(void, velmora_paint, (const velmora::Pixel* rgba, double frame), {
  VelmoraPage.paint(HEAPU8.subarray(rgba, rgba + 720 * 400 * 4), frame);
});

// The oldest waiting key event: its code into `code`, and into `info` the kind (1 a key
// pressed, 2 Alt released), the typed character and the modifier bits. 0 when none waits.
EM_JS(int, velmora_next_key, (char* code, int codeSize, int* info), {
  const event = VelmoraPage.nextKey();
  if (!event) {
    return 0;
  }
  stringToUTF8(event.code, code, codeSize);
  HEAP32[info >> 2] = event.kind;
  HEAP32[(info >> 2) + 1] = event.text;
  HEAP32[(info >> 2) + 2] = event.modifiers;
  return 1;
});

// The program waits for a key with none queued: a rest, which the page counts.
EM_JS(void, velmora_rest, (), { VelmoraPage.rest(); });

EM_JS(void, velmora_beep, (), { VelmoraAudio.beep(); });

EM_ASYNC_JS(void, velmora_wait, (double milliseconds), {
  await VelmoraPage.wait(milliseconds);
});
// clang-format on

namespace velmora {

namespace {

constexpr int kKeyPressed = 1;
constexpr int kAltReleased = 2;
// The modifier bits the page sends.
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;
constexpr int kAltGraph = 8;
constexpr int kNumLock = 16;

}  // namespace

WebMachine::WebMachine(const VgaFont& font, bool ctrlCIsBreak)
    : font_(font), keyboard_(ctrlCIsBreak), opened_(0), pixels_(kScreenPixels) {
  opened_ = Now();
}

void WebMachine::Beep() { velmora_beep(); }

Micros WebMachine::Now() { return static_cast<Micros>(emscripten_get_now() * 1000.0); }

std::uint64_t WebMachine::FrameAt(Micros time) const {
  return static_cast<std::uint64_t>(Console::FrameAt(std::max<Micros>(time - opened_, 0)));
}

Micros WebMachine::FrameStart(std::uint64_t frame) const {
  return opened_ + Console::FrameStart(static_cast<std::int64_t>(frame));
}

void WebMachine::Present(const Screen& screen, const Dac& dac, CursorShape cursor) {
  if (painted_ && SamePicture(screen, dac, cursor, screen_, dac_, cursor_)) {
    return;
  }
  screen_ = screen;
  dac_ = dac;
  cursor_ = cursor;
  Paint(FrameAt(Now()));
}

void WebMachine::Paint(std::uint64_t frame) {
  RenderScreen(screen_, dac_, cursor_, frame, font_, pixels_, PixelFormat::kRgbaBytes);
  velmora_paint(pixels_.data(), static_cast<double>(frame));
  painted_ = true;
  repaintAt_ = NextRepaintFrame(screen_, cursor_, frame);
}

bool WebMachine::TakeKeys(KeyQueue& keys) {
  bool any = false;
  std::array<char, 32> code{};
  std::array<int, 3> info{};
  while (velmora_next_key(code.data(), static_cast<int>(code.size()), info.data()) != 0) {
    WebKeyResult result;
    if (info[0] == kKeyPressed) {
      const int bits = info[2];
      result = keyboard_.KeyDown(BrowserKey{
          code.data(), static_cast<char32_t>(info[1]), (bits & kShift) != 0, (bits & kCtrl) != 0,
          (bits & kAlt) != 0, (bits & kAltGraph) != 0, (bits & kNumLock) != 0});
    } else if (info[0] == kAltReleased) {
      result = keyboard_.AltUp();
    }
    if (result.ctrlBreak) {
      keys.PushBreak();
      any = true;
    } else if (result.key) {
      keys.Push(*result.key);
      any = true;
    }
  }
  return any;
}

void WebMachine::Pump(KeyQueue& keys, Micros deadline) {
  bool resting = false;
  for (;;) {
    if (TakeKeys(keys)) {
      return;
    }
    if (deadline == kForever && keys.Empty() && !resting) {
      velmora_rest();
      resting = true;
    }
    const Micros now = Now();
    if (const std::uint64_t frame = FrameAt(now); repaintAt_ && frame >= *repaintAt_) {
      Paint(frame);
    }
    if (now >= deadline) {
      return;
    }
    Micros wake = deadline;
    if (repaintAt_) {
      wake = std::min(wake, FrameStart(*repaintAt_));
    }
    // A wait for a key alone has no time limit (-1).
    velmora_wait(wake == kForever ? -1.0 : static_cast<double>(wake - now) / 1000.0);
  }
}

}  // namespace velmora
