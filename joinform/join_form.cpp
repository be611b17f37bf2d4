// The join form's flow. Every screen change is the same sequence: palette to black, clear, the
// new picture and texts, palette back to the user's colours.
#include "joinform/join_form.h"

#include <string>

#include "contact_address.h"
#include "joinform/application_pages.h"
#include "joinform/art/join_art.h"
#include "joinform/join_look.h"
#include "toolkit/pictures.h"

namespace velmora {
namespace {

// Takes the applicant from the opening picture through the role menu and the question pages to a
// closing screen, with a song playing throughout. Run calls the four stages in order; the menu
// loop opens a form visit on Enter and ends on Esc. The stages share the navigation record, the
// form and the current role, which the save callback reads as well. A save is started from inside
// the field editor, and if it fails its ProgramExit travels up through the stages to Run, which
// turns it into the return value.
constexpr int kGroupNameColours[] = {8, 2, 3, 10, 11, 15, 11, 10, 3, 2, 8};

constexpr KeyCode kEnter = 13;
constexpr KeyCode kEscape = 27;

constexpr std::uint8_t kSelectedColour = 10;
constexpr std::uint8_t kOtherColour = 3;

struct MenuEntry {
  int column;
  int row;
  std::string_view text;
};
// Must stay in the order of ApplicantRole: the menu highlights entry role - 1, so swapped rows
// would light one role and open another.
constexpr MenuEntry kMenuEntries[] = {
    {53, 18, "a r t i s t"},
    {54, 20, "c o d e r"},
    {53, 22, "d i s t r o"},
};

constexpr std::string_view kHelpLine =
    "[pgup]/[pgdn]-change pages, [up]/[down]-change fields, [esc]-menu, [alt-s]-save";

struct ClosingLine {
  int column;  // 0: right-aligned to end in column 79
  int row;
  std::string_view text;
};

constexpr std::string_view kSendTo = "yer work and send it to ";

constexpr ClosingLine kSavedLines[] = {
    {63, 20, "thanx for filling"},
    {61, 21, "the app, now please"},
    {69, 22, "zip up some"},
    {70, 23, "samples of"},
    {0, 24, kSendTo},
};

// Needs as many lines as kSavedLines. ClosingScreen picks one of the two arrays in a conditional
// expression, and arrays of different lengths would turn into pointers there, which a range loop
// cannot walk.
constexpr ClosingLine kUnsavedLines[] = {
    {64, 20, "yeah thats right,"},
    {61, 21, "run the joinform but"},
    {69, 22, "don't apply."},
    {72, 23, "maybe you"},
    {36, 24, "forgot to save the app? (alt-s while editing)"},
};

constexpr std::uint8_t kClosingLetterMs = 120;
constexpr std::uint8_t kCreditLetterMs = 220;
constexpr std::uint16_t kSongFadeMs = 3000;

void ShowPicture(Console& console, CrunchedImage image) {
  UnpackCrunchedImage(console.screen(), image);
}

}  // namespace

// Both callbacks hold this object's address, so it must stay where it was built. The save callback
// looks up role and form at the moment of saving, not at construction, and so sees the role last
// chosen in the menu.
JoinForm::JoinForm(Console& console, Host& host, MusicKit& music)
    : console_(console),
      music_(music),
      writer_(console, host.File(), ApplicationBanner, [this] { StopSong(); }),
      variant_{kJoinFieldLook, kPagesPerForm,
               [this] { writer_.SaveApplication(currentRole, form); }} {}

// The flag tells Run that the song is already stopped; a failed save gets here through the writer
// before its exception is thrown.
void JoinForm::StopSong() {
  music_.StopSong();
  songStopped_ = true;
}

// An exit thrown by a stage skips the remaining ones, the closing screen included, and comes back
// as the result. An undisturbed run returns code 0 with no console line.
ProgramExit JoinForm::Run() {
  try {
    StartUp();
    OpeningScreen();
    RoleMenu();
    ClosingScreen();
  } catch (const ProgramExit& exit) {
    if (!songStopped_) {
      StopSong();
    }
    return exit;
  }
  return ProgramExit{0, {}, 0};
}

void JoinForm::StartUp() {
  console_.DisableBreakKey();
  // Cleared once per run and not per visit, so one save in an earlier visit is enough for the
  // thankful closing text.
  navigation.saved = false;
  // Has to come before the fade: afterwards there would be only black left to save.
  console_.SavePalette();
  console_.FadeToBlack();
  console_.HideCursor();
  console_.ClearScreen();
  music_.StartSong(JoinSong);
}

void JoinForm::OpeningScreen() {
  ShowPicture(console_, JoinIntroImage);
  console_.FadeToPalette();
  // The colours rise from 8 to 15 and return the same way, so the name lights up and ends as dim
  // as it began.
  for (const int colour : kGroupNameColours) {
    GroupNameStep(console_, colour);
  }
  // Everything but Enter is read and dropped, both halves of an extended key included.
  while (console_.GetKeyCode() != kEnter) {
  }
  console_.FadeToBlack();
  console_.ClearScreen();
  ShowPicture(console_, JoinMenuImage);
  console_.FadeToPalette();
}

void JoinForm::DrawMenuEntries() {
  for (std::size_t i = 0; i < std::size(kMenuEntries); ++i) {
    console_.MoveCursor(kMenuEntries[i].column, kMenuEntries[i].row);
    console_.SetTextColor(entryColours[i]);
    console_.WriteText(kMenuEntries[i].text);
  }
}

void JoinForm::RoleMenu() {
  currentRole = ApplicantRole::kArtist;
  entryColours = {kSelectedColour, kOtherColour, kOtherColour};
  quit = false;
  do {
    DrawMenuEntries();
    // Held as an int because a step may leave the range for a moment: down from 3 gives 4, which
    // wraps to 1, and up from 1 gives 0, which wraps to 3.
    int role = static_cast<int>(currentRole);
    lastKey = console_.GetKeyCode();
    // An extended key arrives as 0 followed by its scan code, so the second half must be read here
    // or the next round would take it for a key of its own.
    if (lastKey == 0) {
      lastKey = console_.GetKeyCode();
      if (lastKey == scan::kDown) {
        ++role;
      } else if (lastKey == scan::kUp) {
        --role;
      }
    } else if (lastKey == kEscape) {
      quit = true;
    }
    if (role > 3) {
      role = 1;
    } else if (role < 1) {
      role = 3;
    }
    currentRole = static_cast<ApplicantRole>(role);
    for (int entry = 1; entry <= 3; ++entry) {
      entryColours[entry - 1] = entry == role ? kSelectedColour : kOtherColour;
    }
    // Tested after the role has been settled, since FormVisit picks its pages by currentRole. On
    // return the loop draws the entries again over the fresh menu picture.
    if (lastKey == kEnter) {
      FormVisit();
    }
  } while (!quit);
}

void JoinForm::FormVisit() {
  console_.FadeToBlack();
  console_.ClearScreen();
  ShowPicture(console_, JoinPageImage);
  console_.MoveCursor(1, 25);
  console_.SetTextColor(8);
  console_.SetTextBackground(0);
  console_.WriteText(kHelpLine);
  console_.FadeToPalette();

  // formDone is still set from an earlier visit and has to be cleared. The form itself is left
  // alone, so answers given before show up again.
  navigation.formDone = false;
  navigation.currentPage = 1;
  do {
    // A page number stepped past either end stays on the end page: 0 becomes 1 and 4 becomes 3.
    // PageOf needs this, as it indexes its table with the number.
    const int page = std::clamp(static_cast<int>(navigation.currentPage), 1, kPagesPerForm);
    navigation.currentPage = static_cast<std::uint8_t>(page);
    RunPage(console_, navigation, variant_, form, PageOf(currentRole, page), page);
  } while (!navigation.formDone);

  // Esc in the editor has already turned the palette black and cleared the screen.
  ShowPicture(console_, JoinMenuImage);
  console_.FadeToPalette();
}

void JoinForm::ClosingScreen() {
  // No key is read from here to the end: what is typed now is for whatever runs next.
  console_.StopReadingKeys();
  console_.FadeToBlack();
  console_.ClearScreen();
  ShowPicture(console_, JoinClosingImage);
  console_.FadeToPalette();
  for (const ClosingLine& line : navigation.saved ? kSavedLines : kUnsavedLines) {
    if (line.column != 0) {
      TypeOutFading(console_, line.text, line.column, line.row, kClosingLetterMs);
      continue;
    }
    const std::string text = std::string(line.text) + std::string(ContactAddress);
    // Puts the last character in column 79: a text of 40 characters starts at column 40. The fixed
    // part has 24 characters, so an address of up to 55 still starts at column 1 or later.
    TypeOutFading(console_, text, 80 - static_cast<int>(text.size()), line.row, kClosingLetterMs);
  }
  TypeOutFading(console_, "all code by vorthi", 3, 24, kCreditLetterMs);
  console_.MoveCursor(1, 24);
  music_.FadeOutSong();
  // Gives the fade its three seconds; stopping the song straight away would cut it off.
  console_.DelayMs(kSongFadeMs);
  StopSong();
  console_.RestoreCursor();
  // Comes last so that the restored cursor is part of what is shown when the program ends.
  console_.Present();
}

}  // namespace velmora
