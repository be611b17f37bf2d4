/*
 * PlaceScreen takes its scale from LargestScale, and both measure with ViewWidth and ViewHeight,
 * so fit and placement agree.
 */
#include "platform/window/window_view.h"

#include <algorithm>

#include "platform/pixels/pixel_renderer.h"

namespace velmora {

int ViewWidth(bool) { return kScreenWidthPixels; }

// 400 lines shown on a 4:3 picture 720 pixels wide: 720 * 3 / 4 = 540 = 400 * 1.35.
int ViewHeight(bool aspect43) {
  return aspect43 ? kScreenWidthPixels * 3 / 4 : kScreenHeightPixels;
}

int LargestScale(int areaWidth, int areaHeight, bool aspect43) {
  // Division drops the remainder: 1920x1032 gives min(2, 2) = 2, but min(2, 1) = 1 with the
  // aspect.
  return std::max(1, std::min(areaWidth / ViewWidth(aspect43), areaHeight / ViewHeight(aspect43)));
}

ViewRect PlaceScreen(int windowWidth, int windowHeight, bool aspect43) {
  const int scale = LargestScale(windowWidth, windowHeight, aspect43);
  const int width = ViewWidth(aspect43) * scale;
  const int height = ViewHeight(aspect43) * scale;
  // Offsets go negative in a window under scale 1: 600 wide gives x = -60.
  return ViewRect{(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

}  // namespace velmora
