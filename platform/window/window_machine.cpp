#include "platform/window/window_machine.h"

#include <time.h>

#include <algorithm>
#include <future>
#include <string_view>

#include "platform/window/gpu_probe.h"
#include "platform/window/window_view.h"
#include "toolkit/console.h"
#include "toolkit/program_exit.h"

namespace velmora {
namespace {

// Pump's longest single wait, so that a signal from outside is acted on within it.
constexpr Micros kWaitSlice = 100'000;

}  // namespace

Micros RealWindowClock::Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Micros{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

void RealWindowClock::WaitForEvents(Micros deadline) {
  const Micros wait = std::min(deadline - Now(), kWaitSlice);
  if (wait > 0) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>((wait + 999) / 1000));
  }
}

// The renderer, the screen's texture and the pixels drawn into it; made and used on one thread.
struct WindowMachine::Painter {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::vector<Pixel> pixels = std::vector<Pixel>(kScreenWidthPixels * kScreenHeightPixels);

  bool vsync = false;

  bool Open(SDL_Window* window) {
    // The software renderer's picture goes to the display through the window system's own
    // shared memory, not through a second, GL-drawn copy of it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A GL that rasterises on the processor (llvmpipe, as under Xvfb or with no GPU driver)
    // has no vsync to offer and costs milliseconds a frame; the software renderer does the
    // same for a tenth of it. Where no GPU can be there it is not even tried; where one may
    // be, GL's own name for its rasteriser decides.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool ours = chosen == nullptr || *chosen == '\0';
    if (!ours || GpuMayDraw(window)) {
      renderer =
          SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      if (renderer != nullptr && ours && DrawsOnTheProcessor()) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
      }
    }
    if (renderer == nullptr) {
      renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
      return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // Pixel is 0x00RRGGBB, the layout SDL calls RGB888 (the top byte unused).
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidthPixels, kScreenHeightPixels);
    if (texture == nullptr) {
      return false;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    // Black until the program's first picture, as a monitor is while the card sets its mode.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    return true;
  }

  // The GL renderer's GL_RENDERER string names a rasteriser that runs on the processor.
  bool DrawsOnTheProcessor() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    if (info.name == nullptr ||
        std::string_view(info.name).find("opengl") == std::string_view::npos) {
      return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr) {
      return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(name));
    return text.find("llvmpipe") != std::string_view::npos ||
           text.find("softpipe") != std::string_view::npos ||
           text.find("Software Rasterizer") != std::string_view::npos;
  }

  ~Painter() {
    if (texture != nullptr) {
      SDL_DestroyTexture(texture);
    }
    if (renderer != nullptr) {
      SDL_DestroyRenderer(renderer);
    }
  }
};

WindowMachine::WindowMachine(SDL_Window* window, const VgaFont& font, WindowSettings settings,
                             WindowClock& clock)
    : window_(window),
      font_(font),
      settings_(settings),
      clock_(clock),
      keys_(settings.ctrlCIsBreak),
      openedAt_(clock.Now()) {
  if (clock_.Virtual()) {
    inlinePainter_ = std::make_unique<Painter>();
    ready_ = inlinePainter_->Open(window_);
    return;
  }
  // The renderer belongs to the thread that draws with it: made there, reported back here.
  std::promise<bool> opened;
  std::future<bool> result = opened.get_future();
  thread_ = std::thread([this, &opened] {
    Painter painter;
    const bool ok = painter.Open(window_);
    opened.set_value(ok);
    if (!ok) {
      return;
    }
    // Without vsync, at most one picture per refresh of the display: what changes faster
    // than it can show is skipped.
    SDL_DisplayMode mode{};
    const int refresh = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0
                            ? mode.refresh_rate
                            : 60;
    const Micros interval = painter.vsync ? 0 : 1'000'000 / refresh;
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (DrawIfDue(painter, lock) && interval > 0) {
        wake_.wait_for(lock, std::chrono::microseconds(interval), [this] { return stop_; });
      }
      if (stop_ || dirty_) {
        continue;
      }
      if (!repaintAt_) {
        wake_.wait(lock);  // nothing blinks: only a new picture wakes it
      } else {
        const Micros flip = openedAt_ + Console::FrameStart(static_cast<std::int64_t>(*repaintAt_));
        wake_.wait_for(lock, std::chrono::microseconds(std::max<Micros>(flip - clock_.Now(), 0)));
      }
    }
  });
  ready_ = result.get();
}

WindowMachine::~WindowMachine() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
}

std::uint64_t WindowMachine::FrameAt(Micros time) const {
  return static_cast<std::uint64_t>(Console::FrameAt(std::max<Micros>(time - openedAt_, 0)));
}

void WindowMachine::Present(const Screen& screen, const Dac& dac, CursorShape cursor) {
  {
    std::lock_guard lock(mutex_);
    if (havePending_ &&
        SamePicture(screen, dac, cursor, pending_.screen, pending_.dac, pending_.cursor)) {
      return;
    }
    pending_.screen = screen;
    pending_.dac = dac;
    pending_.cursor = cursor;
    havePending_ = true;
    dirty_ = true;
  }
  wake_.notify_one();
}

bool WindowMachine::DrawIfDue(Painter& painter, std::unique_lock<std::mutex>& lock) {
  if (!havePending_) {
    return false;
  }
  const std::uint64_t frame = FrameAt(clock_.Now());
  if (!dirty_ && !(repaintAt_ && frame >= *repaintAt_)) {
    return false;
  }
  const State state = pending_;
  dirty_ = false;
  repaintAt_ = NextRepaintFrame(state.screen, state.cursor, frame);
  const bool keep = keepReadBack_;
  lock.unlock();

  RenderScreen(state.screen, state.dac, state.cursor, frame, font_, painter.pixels);
  SDL_UpdateTexture(painter.texture, nullptr, painter.pixels.data(),
                    kScreenWidthPixels * static_cast<int>(sizeof(Pixel)));
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(painter.renderer, &width, &height);
  const ViewRect view = PlaceScreen(width, height, settings_.aspect43);
  const SDL_Rect target{view.x, view.y, view.width, view.height};
  SDL_SetRenderDrawColor(painter.renderer, 0, 0, 0, 255);
  SDL_RenderClear(painter.renderer);
  SDL_RenderCopy(painter.renderer, painter.texture, nullptr, &target);
  std::vector<Pixel> readBack;
  if (keep) {
    readBack.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    SDL_RenderReadPixels(painter.renderer, nullptr, SDL_PIXELFORMAT_RGB888, readBack.data(),
                         width * static_cast<int>(sizeof(Pixel)));
  }
  SDL_RenderPresent(painter.renderer);
  if (firstPictureAt_.load() < 0) {
    firstPictureAt_ = clock_.Now();
  }
  lastFrameDrawn_ = frame;
  ++picturesDrawn_;

  lock.lock();
  if (keep) {
    readBack_ = std::move(readBack);
    readBackWidth_ = width;
    readBackHeight_ = height;
  }
  return true;
}

std::vector<Pixel> WindowMachine::ReadBack() const {
  std::lock_guard lock(mutex_);
  return readBack_;
}

void WindowMachine::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowMachine::HandleEvent(const SDL_Event& event, KeyQueue& keys) {
  switch (event.type) {
    case SDL_QUIT:
      throw ProgramExit{0, {}, 0};
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        throw ProgramExit{0, {}, 0};
      }
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_RESTORED) {
        {
          std::lock_guard lock(mutex_);
          dirty_ = havePending_;
        }
        wake_.notify_one();
      }
      break;
    default:
      if (keys_.Feed(event, keys) == WindowKeys::Action::kToggleFullScreen) {
        ToggleFullScreen();
      }
      break;
  }
}

void WindowMachine::Pump(KeyQueue& keys, Micros deadline) {
  const std::size_t queued = keys.Size();
  const bool breakRaised = keys.breakRaised;
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      HandleEvent(event, keys);
    }
    keys_.EndOfEvents(keys);
    if (checkSignals) {
      checkSignals(keys);
    }
    if (inlinePainter_) {
      std::unique_lock lock(mutex_);
      DrawIfDue(*inlinePainter_, lock);
    }
    if (keys.Size() != queued || keys.breakRaised != breakRaised || clock_.Now() >= deadline) {
      return;
    }
    clock_.WaitForEvents(deadline);
  }
}

}  // namespace velmora
