// The gallery's scenes: key scripts that take joinform and orderform through every screen they
// have, on the headless machine, and the screens and saved files that come out of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/gallery/scene_machine.h"

namespace velmora {

enum class GalleryProgram { kJoinForm, kOrderForm };

struct Scene {
  GalleryProgram program;
  std::vector<SceneStep> steps;
};

struct SceneResult {
  std::vector<Shot> shots;
  std::map<std::string, std::string> files;  // what the run saved, by file name
};

// Runs the program through the scene; throws SceneError when the script does not fit the
// program or the program does not end with exit code 0. `onPresent` sees every frame.
SceneResult RunScene(const Scene& scene,
                     std::function<void(const Screen&, const Dac&, CursorShape)> onPresent = {});

// Every scene of the gallery, both programs.
std::vector<Scene> GalleryScenes();

// Frame tests for ShotWhen.
FramePredicate TextAt(int column, int row, std::string text);
// Mid fade: something is drawn and white shows at about half its brightness.
FramePredicate HalfLit();
// The information screen with at least `cells` bright meter cells over its nine channels and a
// note started on the latest tick (a bright marker).
FramePredicate LiveMeters(int cells);

}  // namespace velmora
