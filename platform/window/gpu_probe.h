// Whether a window's GL could be drawn by a GPU at all, decided without making a GL context:
// loading GL only to find it rasterising on the processor maps libGL, a DRI driver and LLVM
// into the process for good, and costs a hundred milliseconds before the first picture.
#pragma once

#include <SDL.h>

#include <string>

namespace velmora {

// A DRM render node in `folder` (renderD128, ...) that this process may open for drawing.
bool HasRenderNode(const std::string& folder = "/dev/dri");

// False when GL here could only run on the processor: no render node, or an X server that
// offers no direct rendering (Xvfb, most remote displays).
bool GpuMayDraw(SDL_Window* window);

}  // namespace velmora
