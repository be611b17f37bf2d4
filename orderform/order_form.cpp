// The order form's flow: start-up with its loading lines, the kind menu, the request form's page
// loop and the closing screen. Every way out stops the song first.
#include "orderform/order_form.h"

#include <string>

#include "contact_address.h"
#include "orderform/art/order_art.h"
#include "orderform/order_look.h"
#include "orderform/request_file.h"
#include "orderform/system_info.h"
#include "toolkit/pictures.h"
#include "toolkit/text_effects.h"

namespace velmora {
namespace {

constexpr int kSelectedColour = 11;
constexpr int kOtherColour = 3;
constexpr int kMenuRow = 22;

// Shown while nothing at all is loaded; each covers the one before (32 cells from column 48).
constexpr std::string_view kLoadingLines[] = {
    "decrunching",
    "initialising all variables",
    "loading data files",
    "wringing quorbles neck",
    "preparing binary screens",
    "working i/o routines",
};
// Five lines of 500 ms and the last of 2000 ms make 4.5 s in all.
constexpr std::uint16_t kLoadingLineMs = 500;
constexpr std::uint16_t kLastLoadingLineMs = 2000;

namespace key {
// A key code of 0 announces an extended key; the next GetKeyCode then gives its scan code.
constexpr KeyCode kExtended = 0;
constexpr KeyCode kEnter = 13;
constexpr KeyCode kEsc = 27;
}  // namespace key

// The blanks wipe what a longer line before has left, as when "loading data files" follows
// "initialising all variables". A text over 32 characters would be cut.
std::string PaddedTo32(std::string_view text) {
  std::string padded(text);
  padded.resize(32, ' ');
  return padded;
}

}  // namespace

OrderForm::OrderForm(Console& console, Host& host, MusicKit& music, CpuProbe& probe)
    : console_(console), host_(host), music_(music), probe_(probe) {
  // The lambda reads selectedKind and form when it runs, so a save takes the kind and answers of
  // that moment. It also hands over StopSong for the save to call.
  editor_ = EditorVariant{kOrderFieldLook, 2, [this] {
                            SaveRequest(host_, selectedKind, form, [this] { StopSong(); });
                          }};
  // The hook holds `this`, so the form must stay where it is for as long as the console may call
  // it.
  console_.SetBreakHook([this] { StopSong(); });
}

void OrderForm::StopSong() {
  music_.StopSong();
  songStopped_ = true;
}

// A ProgramExit thrown anywhere in the three stages becomes the return value. The flag keeps the
// song from being stopped a second time when the break hook or the save has already done it.
ProgramExit OrderForm::Run() {
  try {
    StartUp();
    KindMenu();
    ClosingScreen();
    return ProgramExit{0, {}, 0};
  } catch (const ProgramExit& exit) {
    if (!songStopped_) {
      StopSong();
    }
    return exit;
  }
}

// Needs selectedKind in 1-4. For kind 1, index 0 gets 11, index 1 % 4 = 1 and index (1 + 2) % 4 =
// 3 get 3, and index 2 is not touched.
void OrderForm::RefreshKindColors() {
  const int selected = static_cast<int>(selectedKind);
  kindColors[selected - 1] = kSelectedColour;
  kindColors[selected % kKindCount] = kOtherColour;                     // the next one
  kindColors[(selected + kKindCount - 2) % kKindCount] = kOtherColour;  // the one before
}

void OrderForm::StartUp() {
  // The palette is saved before the black-out, or black would be what is saved. The picture is
  // drawn in the dark and appears with the fade.
  console_.SavePalette();
  console_.BlackOutPalette();
  console_.ClearScreen();
  console_.HideCursor();
  ShowScreenImage(console_.screen(), OrderMenuImage);
  // The song's first byte is all the kit is given; the format tells where it ends.
  music_.StartSong(OrderSong);
  console_.FadeToPalette();
  for (std::size_t i = 0; i < std::size(kLoadingLines); ++i) {
    WriteAt(console_, 48, kMenuRow, 3, 0, PaddedTo32(kLoadingLines[i]));
    console_.DelayMs(i + 1 < std::size(kLoadingLines) ? kLoadingLineMs : kLastLoadingLineMs);
  }
  // All four are set here because RefreshKindColors skips the opposite entry, which must already
  // be 3.
  kindColors = {kSelectedColour, kOtherColour, kOtherColour, kOtherColour};
  selectedKind = RequestKind::Ansi;
}

void OrderForm::DrawMenu() {
  // The separators go first; the entries are then written over the same row in their own colours.
  WriteAt(console_, 48, kMenuRow, kSelectedColour, 0, kMenuSeparator);
  for (int kind = 1; kind <= kKindCount; ++kind) {
    const KindTraits& traits = TraitsOf(static_cast<RequestKind>(kind));
    WriteAt(console_, traits.menuColumn, kMenuRow, kindColors[kind - 1], 0, traits.menuText);
  }
}

void OrderForm::KindMenu() {
  while (!quitRequested) {
    DrawMenu();
    // A plain int, because a step may leave the range for a moment: 0 becomes 4 and 5 becomes 1
    // before it is stored again.
    int kind = static_cast<int>(selectedKind);
    const KeyCode code = console_.GetKeyCode();
    if (code == key::kExtended) {
      const KeyCode scanCode = console_.GetKeyCode();
      if (scanCode == scan::kLeft) {
        --kind;
      } else if (scanCode == scan::kRight) {
        ++kind;
      } else if (scanCode == scan::kF1) {
        ShowSystemInfo(console_, host_, music_, probe_);
      }
    } else if (code == key::kEsc) {
      // The rest of this pass still runs; the loop ends at its next test.
      quitRequested = true;
    } else if (code == key::kEnter) {
      OpenRequestForm();
    }
    if (kind > kKindCount) {
      kind = 1;
    } else if (kind == 0) {
      kind = kKindCount;
    }
    selectedKind = static_cast<RequestKind>(kind);
    RefreshKindColors();
  }
}

void OrderForm::OpenRequestForm() {
  console_.BlackOutPalette();
  console_.ClearScreen();
  ShowScreenImage(console_.screen(), OrderPageImage);
  console_.FadeToPalette();
  navigation.currentPage = 1;
  navigation.formDone = false;
  while (!navigation.formDone) {
    // Whatever number a page leaves is brought back into range: 0 shows page 1 again and 3 shows
    // page 2.
    navigation.currentPage = std::clamp<std::uint8_t>(navigation.currentPage, 1, 2);
    if (navigation.currentPage == 1) {
      ContactPage();
    } else {
      OrderPage(TraitsOf(selectedKind).kindWord);
    }
  }
  console_.BlackOutPalette();
  console_.ClearScreen();
  // The menu's row 22 is still empty after this; DrawMenu fills it when KindMenu comes round
  // again.
  ShowScreenImage(console_.screen(), OrderMenuImage);
  console_.FadeToPalette();
}

void OrderForm::ClosingScreen() {
  // No key is read from here to the end: what is typed now is for whatever runs next.
  console_.StopReadingKeys();
  console_.BlackOutPalette();
  console_.ClearScreen();
  ShowScreenImage(console_.screen(), OrderClosingImage);
  console_.FadeToPalette();
  TypeOutRising(console_, 43, 17, "thanks for requesting from velmora.");
  console_.DelayMs(2000);
  TypeOutRising(console_, 30, 18, "make sure you send the generated text file to");
  // The music fades while the last lines are typed.
  music_.FadeOutSong();
  // Row 19 is shared: this line starts at 19 and the credit at 62, which leaves 43 cells. The
  // fixed text takes 24, so the address may have at most 19.
  TypeOutRising(console_, 19, 19, std::string(ContactAddress) + ", or to a senior on irc!");
  console_.DelayMs(2000);
  TypeOutRising(console_, 62, 19, "code by vorthi");
  StopSong();
  music_.ReleaseSong();
  console_.RestoreCursor();
  console_.Present();
}

}  // namespace velmora
