// Looks for what a GPU-drawn GL needs before any GL is loaded: a render node, and on X a server
// extension that hands GL's drawing to the GPU.
#include "platform/window/gpu_probe.h"

#include <SDL_syswm.h>
#include <dirent.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace velmora {

bool HasRenderNode(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return false;
  }
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with("renderD") &&
        ::access((folder + "/" + entry->d_name).c_str(), R_OK | W_OK) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

bool GpuMayDraw(SDL_Window* window) {
  if (!HasRenderNode()) {
    return false;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;  // Wayland's GL draws on the render node
  }
  // DRI3 and DRI2 pass GL's drawing to the kernel's GPU driver, NV-GLX to NVIDIA's own.
  constexpr std::array kDirect = {"DRI3", "DRI2", "NV-GLX"};
  for (const char* name : kDirect) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (XQueryExtension(info.info.x11.display, name, &opcode, &event, &error)) {
      return true;
    }
  }
  return false;
}

}  // namespace velmora
