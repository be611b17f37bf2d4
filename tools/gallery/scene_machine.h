// A headless machine that walks a script of keys and screenshots while a program runs: keys are
// handed over each time the program waits for one with nothing queued (a rest), or a set time
// after the keys before them; a screenshot is the screen at a rest, the first frame that shows
// something, or the last frame of the run.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"

namespace velmora {

// A script that does not fit the program: a shot that never came, a rest with no keys left.
struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using FramePredicate = std::function<bool(const CapturedFrame&)>;

struct SceneStep {
  enum class Kind {
    kKeys,        // typed at the next rest
    kKeysLater,   // typed `afterMs` after the last kKeys, whether or not the program rests
    kShotAtRest,  // the screen at the next rest
    kShotWhen,    // the first frame, `afterMs` or more after the last kKeys, that `when` accepts
    kFinal,       // the last frame of the run
  };
  Kind kind;
  std::string text;  // the key script (see ParseKeys) or the shot's name
  Micros afterMs = 0;
  FramePredicate when;
};

SceneStep Keys(std::string script);
SceneStep KeysLater(Micros afterMs, std::string script);
SceneStep ShotAtRest(std::string name);
SceneStep ShotWhen(std::string name, FramePredicate when, Micros afterMs = 0);
SceneStep Final(std::string name);

// Plain characters are typed as they stand; names in braces are keys: {enter} {esc} {up} {down}
// {left} {right} {pgup} {pgdn} {alt-s} {f1}. An unknown name throws SceneError.
std::vector<KeyStroke> ParseKeys(const std::string& script);

struct Shot {
  std::string name;
  CapturedFrame frame;
};

class SceneMachine : public Machine {
 public:
  explicit SceneMachine(std::vector<SceneStep> steps) : steps_(std::move(steps)) {}

  void Present(const Screen& screen, const Dac& dac, CursorShape cursor) override;
  void Pump(KeyQueue& keys, Micros deadline) override;
  Micros Now() override { return inner_.Now(); }

  // Called with every frame the program presents, shot or not (a display's view of the run).
  std::function<void(const Screen&, const Dac&, CursorShape)> onPresent;

  // After the program has ended: takes the final shot; throws SceneError naming the first step
  // that was never reached.
  std::vector<Shot> Finish();

 private:
  // Carries out the steps that can be done now; `keys` is set only when the program rests.
  // Returns whether keys were handed over.
  bool Advance(KeyQueue* keys);
  std::string Describe(const SceneStep& step) const;

  HeadlessMachine inner_;
  std::vector<SceneStep> steps_;
  std::size_t next_ = 0;
  Micros keysTime_ = 0;          // when the last kKeys went in, in microseconds
  std::multiset<Micros> later_;  // arrival times of kKeysLater keys not yet delivered
  std::vector<Shot> shots_;
};

}  // namespace velmora
