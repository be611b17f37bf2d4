// The scene machine: the steps of a script carried out at rests and frames.
#include "tools/gallery/scene_machine.h"

#include <string_view>

#include "platform/headless/key_script.h"

namespace velmora {
namespace {

// A script waiting for a frame that never comes (the information screen runs until a key).
constexpr Micros kStallLimit = 600'000'000;

}  // namespace

// The zero and the empty braces fill afterMs and when, which this kind of step does not use.
SceneStep Keys(std::string script) { return {SceneStep::Kind::kKeys, std::move(script), 0, {}}; }
SceneStep KeysLater(Micros afterMs, std::string script) {
  return {SceneStep::Kind::kKeysLater, std::move(script), afterMs, {}};
}
SceneStep ShotAtRest(std::string name) {
  return {SceneStep::Kind::kShotAtRest, std::move(name), 0, {}};
}
SceneStep ShotWhen(std::string name, FramePredicate when, Micros afterMs) {
  return {SceneStep::Kind::kShotWhen, std::move(name), afterMs, std::move(when)};
}
SceneStep Final(std::string name) { return {SceneStep::Kind::kFinal, std::move(name), 0, {}}; }

std::vector<KeyStroke> ParseKeys(const std::string& script) {
  KeyScript parsed = ParseKeyScript(script);
  // Scripts are parsed when their step is carried out, so a misspelt key name shows up in the
  // middle of a run and not when the scene is built.
  if (!parsed.Valid()) {
    throw SceneError("unknown key {" + parsed.unknownName + "} in \"" + script + "\"");
  }
  // A member of a local object is not moved by a plain return, so the move is spelled out.
  return std::move(parsed.keys);
}

// The inner machine captures the frame first, so that Advance judges this frame and not the one
// before it. With no key queue passed, shots at rest and Keys steps stay where they are.
void SceneMachine::Present(const Screen& screen, const Dac& dac, CursorShape cursor) {
  inner_.Present(screen, dac, cursor);
  if (onPresent) {
    onPresent(screen, dac, cursor);
  }
  Advance(nullptr);
}

void SceneMachine::Pump(KeyQueue& keys, Micros deadline) {
  // A wait without a deadline is a rest only when no KeysLater key is still on its way; otherwise
  // the inner machine is left to run on to that key.
  if (deadline == kForever && later_.empty()) {
    // If no keys are handed over now, none can come later, and the program would wait without end.
    if (!Advance(&keys)) {
      throw SceneError(next_ < steps_.size()
                           ? "the program waits for a key before " + Describe(steps_[next_])
                           : "the program waits for a key after the script's last step");
    }
    return;
  }
  inner_.Pump(keys, deadline);
  // Counted from the last Keys step. Neither new frames nor KeysLater keys start the count again.
  if (inner_.Now() - keysTime_ > kStallLimit) {
    throw SceneError("nothing happened for ten minutes after the last keys; stuck before " +
                     (next_ < steps_.size() ? Describe(steps_[next_]) : "the end"));
  }
  // Arrivals up to and including the present moment count as delivered. Once the set is empty, the
  // next endless wait is a rest again.
  later_.erase(later_.begin(), later_.upper_bound(inner_.Now()));
  Advance(nullptr);
}

// Works through steps until one has to wait. A rest can take a shot and then hand over the keys
// that follow it, but it stops after one Keys step, so the next shot at rest shows what those keys
// did.
bool SceneMachine::Advance(KeyQueue* keys) {
  using Kind = SceneStep::Kind;
  while (next_ < steps_.size()) {
    const SceneStep& step = steps_[next_];
    switch (step.kind) {
      case Kind::kKeys:
        if (keys == nullptr) {
          return false;
        }
        for (const KeyStroke key : ParseKeys(step.text)) {
          keys->Push(key);
        }
        keysTime_ = inner_.Now();
        ++next_;
        return true;
      case Kind::kKeysLater: {
        // Whole milliseconds are used for both calls, so later_ agrees with the time given to
        // KeysAt: keys at 1,234,567 microseconds and afterMs 500 give 1734 ms, stored as
        // 1,734,000.
        const Micros atMs = keysTime_ / 1000 + step.afterMs;
        inner_.KeysAt(atMs, ParseKeys(step.text));
        later_.insert(atMs * 1000);
        break;
      }
      case Kind::kShotAtRest:
        if (keys == nullptr) {
          return false;
        }
        shots_.push_back({step.text, inner_.last});
        break;
      case Kind::kShotWhen:
        // Before the first frame there is nothing to judge, so that test comes first. The time
        // compared is the frame's own, not the clock's.
        if (inner_.presentCount == 0 || inner_.last.time < keysTime_ + step.afterMs * 1000 ||
            !step.when(inner_.last)) {
          return false;
        }
        shots_.push_back({step.text, inner_.last});
        break;
      // Holds the script here until Finish, when the last frame is known.
      case Kind::kFinal:
        return false;
    }
    ++next_;
  }
  return false;
}

std::vector<Shot> SceneMachine::Finish() {
  if (next_ < steps_.size() && steps_[next_].kind == SceneStep::Kind::kFinal) {
    // The shot is the last frame presented; what the program drew after it is not in the picture.
    shots_.push_back({steps_[next_].text, inner_.last});
    ++next_;
  }
  if (next_ < steps_.size()) {
    throw SceneError("the program ended before " + Describe(steps_[next_]));
  }
  // The shots are moved out, so Finish is good for one call.
  return std::move(shots_);
}

std::string SceneMachine::Describe(const SceneStep& step) const {
  switch (step.kind) {
    case SceneStep::Kind::kKeys:
    case SceneStep::Kind::kKeysLater:
      return "the keys \"" + step.text + "\"";
    default:
      return "the screen " + step.text;
  }
}

}  // namespace velmora
