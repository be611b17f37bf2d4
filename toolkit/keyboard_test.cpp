// The keyboard buffer's bound on held keys: a run of one keystroke that arrives while the
// program is busy stops at 15 waiting copies, everything else (keys that arrive while it reads,
// a paste) is kept, and a held Alt-S while saves take three seconds each cannot keep the program
// busy for long.
#include "toolkit/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"
#include "toolkit/field_editor.h"
#include "toolkit/test_looks.h"

namespace velmora {
namespace {

const KeyStroke kAltS = Extended(scan::kAltS);

std::vector<KeyStroke> Drain(KeyQueue& queue) {
  std::vector<KeyStroke> keys;
  while (!queue.Empty()) {
    keys.push_back(queue.Pop());
  }
  return keys;
}

TEST(KeyQueue, KeepsAtMostFifteenOfOneKeystrokeInARow) {
  KeyQueue queue;
  for (int i = 0; i < 40; ++i) {
    queue.Push(kAltS);
  }
  EXPECT_EQ(queue.Size(), KeyQueue::kMaxRepeats);

  // Another key ends the run; the same key after it starts a new one.
  queue.Push(Typed(27));
  queue.Push(kAltS);
  EXPECT_EQ(queue.Size(), KeyQueue::kMaxRepeats + 2);

  // Taking one from a queue that holds only the run makes room for one more repeat.
  queue.Clear();
  for (int i = 0; i < 20; ++i) {
    queue.Push(Typed('-'));
  }
  queue.Pop();
  queue.Push(Typed('-'));
  queue.Push(Typed('-'));
  EXPECT_EQ(queue.Size(), KeyQueue::kMaxRepeats);

  // Varied keys, doubled letters and alternating pairs are all kept, in order.
  queue.Clear();
  std::vector<KeyStroke> varied;
  for (int i = 0; i < 200; ++i) {
    varied.push_back(Typed(static_cast<std::uint8_t>(i % 2 == 0 ? 'a' : 'b')));
    varied.push_back(Typed(static_cast<std::uint8_t>(i % 2 == 0 ? 'a' : 'b')));
  }
  for (const KeyStroke key : varied) {
    queue.Push(key);
  }
  EXPECT_EQ(Drain(queue), varied);
}

TEST(KeyQueue, KeepsAPasteWholeButNotAHeldKeyAfterIt) {
  KeyQueue queue;
  queue.Push(Typed('='));
  for (int i = 0; i < 40; ++i) {
    queue.PushPasted(Typed('='));
  }
  EXPECT_EQ(queue.Size(), 41u);
  // The same key held right after the paste continues its run: nothing more is queued.
  queue.Push(Typed('='));
  EXPECT_EQ(queue.Size(), 41u);
  queue.Push(Typed('a'));
  EXPECT_EQ(queue.Size(), 42u);

  // A paste still stops at the buffer's capacity.
  queue.Clear();
  for (std::size_t i = 0; i < KeyQueue::kCapacity + 100; ++i) {
    queue.PushPasted(Typed('-'));
  }
  EXPECT_EQ(queue.Size(), KeyQueue::kCapacity);
}

// A field being edited with a save that waits three seconds, as both programs' saves do.
struct SavingField {
  SavingField() : console(machine, kShadedCursorValues) {
    variant.save = [this] {
      ++saves;
      console.DelayMs(3000);
    };
    navigation.currentPage = 1;
    navigation.currentField = 1;
  }

  std::string Edit() {
    return EditField(console, navigation, variant, "", "name", 20, 5, 60, 8, 7);
  }

  HeadlessMachine machine;
  Console console;
  FormNavigation navigation;
  EditorVariant variant;
  int saves = 0;
};

// The same 26 keys arrive together: into a field that waits for them, all are typed; while the
// program is busy with a save, the buffer keeps 15 of them, as the PC's did.
TEST(KeyQueue, CutsARunOfOneKeyOnlyWhileTheProgramIsBusy) {
  struct Case {
    const char* name;
    bool duringASave;
    std::string typed;
  };
  const Case cases[] = {
      {"into a waiting field", false, std::string(26, 'a')},
      {"during a save", true, std::string(KeyQueue::kMaxRepeats, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavingField field;
    if (c.duringASave) {
      field.machine.KeysAt(100, {kAltS});
    }
    std::vector<KeyStroke> run(26, Typed('a'));
    run.push_back(Typed(13));
    field.machine.KeysAt(1000, run);
    EXPECT_EQ(field.Edit(), c.typed);
  }
}

// Alt-S held down through a save: the first press saves, and of the 72 repeats that come
// during its three seconds the buffer keeps 15, each one more save.
TEST(KeyQueue, HeldAltSDuringASaveQueuesAtMostFifteenMore) {
  SavingField field;
  field.machine.KeysAt(100, {kAltS});
  for (int repeat = 0; repeat < 72; ++repeat) {  // 30 a second from 0.6 s to 2.9 s
    field.machine.KeysAt(600 + repeat * 33, {kAltS});
  }
  field.machine.KeysAt(3000, {Typed(27)});
  field.Edit();
  EXPECT_TRUE(field.navigation.formDone);
  EXPECT_EQ(field.saves, 1 + static_cast<int>(KeyQueue::kMaxRepeats));
}

TEST(KeyQueue, TypingDuringASaveArrivesWhole) {
  SavingField field;
  field.machine.KeysAt(100, {kAltS});
  std::vector<KeyStroke> typed;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const auto c = static_cast<std::uint8_t>("velmora forms 1995 "[i % 19]);
    typed.push_back(Typed(c));
    expected += static_cast<char>(c);
  }
  field.machine.KeysAt(1000, typed);  // in the middle of the save's wait
  field.machine.KeysAt(5000, {Typed(13)});
  EXPECT_EQ(field.Edit(), expected);
  EXPECT_EQ(field.saves, 1);
}

}  // namespace
}  // namespace velmora
