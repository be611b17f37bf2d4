// The question pages: each page's fields with their labels, positions and lengths, and the page
// loop over them. A field's first cell follows its label after one blank; the reason lines have
// no label of their own and sit under the shared question of page 3.
#include "joinform/application_pages.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace velmora {
namespace {

using F = ApplicationForm;

constexpr std::string_view kWhyQuestion = "why do you want to join velmora, etc? (2 lines)";
constexpr int kWhyColumn = 5;
constexpr int kWhyRow = 21;

constexpr int kTitleColumn = 37;
constexpr int kTitleRow = 15;
constexpr int kTitleErase = 23;  // blanks written over the title, longer than any title

constexpr int kFieldColour = 8;
constexpr int kFieldBackground = 7;

// Fields are edited in this order, the left column before the right one. Each entry gives label
// column, row and length: "handle/nick" has 11 characters from column 3, so its field starts at 3
// + 11 + 1 = 15 and runs to column 40.
constexpr PageField kGeneralInfoFields[] = {
    {&F::handle, "handle/nick", 3, 18, 26},
    {&F::realName, "real name", 5, 20, 26},
    {&F::email, "email address", 1, 22, 26},
    {&F::age, "age", 45, 18, 3},
    {&F::phone, "phone#", 55, 18, 17},
    {&F::cityCountry, "city&country", 45, 20, 21},
    {&F::postalCode, "postalcode/zipcode", 45, 22, 15},
};

constexpr PageField kArtistPage2Fields[] = {
    {&F::formats, "what format(s) are you skilled in?", 4, 17, 38},
    {&F::drawingMonths, "how long have u been drawing for? (months)", 4, 19, 30},
    {&F::groupsNow, "what groups are you in right now?", 4, 21, 39},
    {&F::groupsBefore, "what groups have you been in before?", 4, 23, 36},
};

// An empty label still adds the one blank, so label column 4 puts the reason fields at column 5,
// straight under the question.
constexpr PageField kArtistPage3Fields[] = {
    {&F::abbreviation, "what is your 2 or 3 letter abbreviation?", 5, 17, 3},
    {&F::piecesPerMonth, "how many pieces of art can u do for velmora every month?", 5, 19, 15},
    {&F::whyLine1, "", 4, 23, 72},
    {&F::whyLine2, "", 4, 24, 72},
};

constexpr PageField kCoderPage2Fields[] = {
    {&F::languages, "what language(s) do you code in?", 4, 18, 42},
    {&F::codingMonths, "how long have you been coding? (months)", 4, 20, 35},
    {&F::vgaIntros, "can you do vga intro's?", 4, 22, 51},
};

// The "groups" questions stand one column further right than on the artist's page 2.
constexpr PageField kCoderPage3Fields[] = {
    {&F::groupsNow, "what groups are you in right now?", 5, 17, 39},
    {&F::groupsBefore, "what groups have you been in before?", 5, 19, 36},
    {&F::whyLine1, "", 4, 23, 72},
    {&F::whyLine2, "", 4, 24, 72},
};

// Two fields may share a row: node1 number takes columns 18 to 52 of row 20 and nodes 70 to 75.
constexpr PageField kDistroPage2Fields[] = {
    {&F::boardName, "board name", 5, 18, 50},
    {&F::node1Number, "node1 number", 5, 20, 35},
    {&F::nodes, "nodes", 64, 20, 6},
    {&F::onlineSince, "online since", 5, 22, 20},
    {&F::boardSoftware, "board s/w", 42, 22, 24},
};

constexpr PageField kDistroPage3Fields[] = {
    {&F::boardAffiliations, "board affilations", 5, 17, 56},
    {&F::callsPerMonth, "calls/month", 5, 19, 18},
    {&F::country, "country", 41, 19, 30},
    {&F::whyLine1, "", 4, 23, 72},
    {&F::whyLine2, "", 4, 24, 72},
};

// Each row a page draws on must be in its list, or its text stays on screen under the next page.
// Rows shared by two fields need one entry.
constexpr int kEvenRows[] = {18, 20, 22};
constexpr int kOddRows[] = {17, 19, 21, 23};
// Row 21 belongs to no field; it is here for the shared question.
constexpr int kReasonPageRows[] = {17, 19, 21, 23, 24};

constexpr ApplicationPage kGeneralInfoPage{"general info (screen 1)", kGeneralInfoFields,
                                           kEvenRows};
constexpr ApplicationPage kArtistPage2{"artist (screen 2)", kArtistPage2Fields, kOddRows};
constexpr ApplicationPage kArtistPage3{"artist (screen 3)", kArtistPage3Fields, kReasonPageRows};
constexpr ApplicationPage kCoderPage2{"coder (screen 2)", kCoderPage2Fields, kEvenRows};
constexpr ApplicationPage kCoderPage3{"coder (screen 3)", kCoderPage3Fields, kReasonPageRows};
constexpr ApplicationPage kDistroPage2{"distro (screen 2)", kDistroPage2Fields, kEvenRows};
constexpr ApplicationPage kDistroPage3{"distro (screen 3)", kDistroPage3Fields, kReasonPageRows};

// By role (1..3), pages 2 and 3.
constexpr const ApplicationPage* kRolePages[][2] = {
    {&kArtistPage2, &kArtistPage3},
    {&kCoderPage2, &kCoderPage3},
    {&kDistroPage2, &kDistroPage3},
};

bool IsReasonLine(const PageField& field) { return field.label.empty(); }

// Repaints the text in place to change its colour; RunPage uses it to light the question while a
// reason line is being edited.
void WriteQuestion(Console& console, int colour) {
  console.MoveCursor(kWhyColumn, kWhyRow);
  console.SetTextColor(colour);
  console.WriteText(kWhyQuestion);
}

}  // namespace

// The coder's page 3 is kRolePages[1][1]: role 2 less one, page 3 less two. The role is checked
// for page 1 too, though its result does not depend on it. The asserts vanish in builds with
// NDEBUG, so callers have to keep both values in range.
const ApplicationPage& PageOf(ApplicantRole role, int pageNumber) {
  assert(pageNumber >= 1 && pageNumber <= kPagesPerForm);
  const int roleIndex = static_cast<int>(role) - 1;
  assert(roleIndex >= 0 && roleIndex < static_cast<int>(std::size(kRolePages)));
  return pageNumber == 1 ? kGeneralInfoPage : *kRolePages[roleIndex][pageNumber - 2];
}

void RunPage(Console& console, FormNavigation& navigation, const EditorVariant& variant,
             ApplicationForm& form, const ApplicationPage& page, int pageNumber) {
  // Both reason lines meet the test below; the flag keeps the question from being drawn a second
  // time before whyLine2.
  bool questionDrawn = false;
  for (const PageField& field : page.fields) {
    if (IsReasonLine(field) && !questionDrawn) {
      // The shared question: no bar, no answer, the end mark right after its blank.
      FlashField(console, kWhyColumn, kWhyRow, kWhyQuestion, "", 0);
      questionDrawn = true;
    }
    FlashField(console, field.labelColumn, field.row, field.label, form.*field.answer,
               field.length);
  }
  console.SetTextBackground(0);
  console.SetTextColor(8);
  console.MoveCursor(kTitleColumn, kTitleRow);
  console.WriteText(page.title);

  // Page 1 starts where currentField points: after PgUp from page 2, the field the user was on.
  if (pageNumber > 1) {
    navigation.currentField = 1;
  }
  console.RestoreCursor();
  // The previous page's loop ended with this flag set, so without the reset the loop below would
  // not run at all.
  navigation.pageDone = false;
  const int fieldCount = static_cast<int>(page.fields.size());
  while (!navigation.pageDone) {
    // Keeps the index below inside the page, whose field count varies from 3 to 7: 0 becomes 1,
    // and 5 on a four-field page becomes 4.
    navigation.currentField = static_cast<std::uint8_t>(
        std::clamp(static_cast<int>(navigation.currentField), 1, fieldCount));
    const PageField& field = page.fields[navigation.currentField - 1];
    if (IsReasonLine(field)) {
      // Colour 2 marks the question as active; after the edit it goes back to 8, also when the
      // next field is the other reason line.
      WriteQuestion(console, 2);
    }
    // The result goes back into the form before pageDone is looked at, so the answer being edited
    // when the user leaves the page is kept.
    form.*field.answer =
        EditField(console, navigation, variant, form.*field.answer, field.label,
                  field.FieldColumn(), field.row, field.length, kFieldColour, kFieldBackground);
    if (IsReasonLine(field)) {
      WriteQuestion(console, 8);
    }
  }

  for (const int row : page.clearedRows) {
    // Clearing to the end of the line removes the whole row only when it starts at column 1.
    console.MoveCursor(1, row);
    console.ClearToEndOfLine();
  }
  // The title shares row 15 with the page picture, which fills columns 1 to 18 there, so blanks go
  // over the title instead of clearing the row. The longest title, "general info (screen 1)", has
  // 23 characters and is just covered.
  console.MoveCursor(kTitleColumn, kTitleRow);
  console.WriteText(std::string(kTitleErase, ' '));
  console.HideCursor();
}

}  // namespace velmora
