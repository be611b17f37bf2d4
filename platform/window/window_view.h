// Where the 720x400 screen goes in a window: a whole-number scale, never below 1, centred on
// black. With the 4:3 aspect each pixel is 1.35 times as tall as wide (720x540 at scale 1),
// as a VGA monitor stretched the 400 lines to its 4:3 tube; rows stay whole under
// nearest-neighbour scaling, so nothing blurs.
#pragma once

namespace velmora {

struct ViewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// The screen's size at scale 1.
int ViewWidth(bool aspect43);
int ViewHeight(bool aspect43);

// The largest scale whose screen fits the area, at least 1.
int LargestScale(int areaWidth, int areaHeight, bool aspect43);

// The screen in a window of this size at the largest scale that fits, centred.
ViewRect PlaceScreen(int windowWidth, int windowHeight, bool aspect43);

}  // namespace velmora
