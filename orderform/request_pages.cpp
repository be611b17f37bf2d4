// The two request pages: each draws all its fields from RequestForm, then edits one field at a
// time until the editor ends the page.
//
//   page 1 (contact)                         page 2 (order)
//   row 16 handle       14  w46              row 16 "who should do this " kindWord " (we need..."
//   row 17 groups       14  w46              row 17 #1 5 w20, #2 31 w20, #3 57 w20
//   row 18 email/fido   14  w52              row 18 "describe exactly what it is you want, .."
//   row 19 country      14  w46              row 19-22 #1..#4 5 w74
//   row 20 where...?    44  w35              row 23 are you willing to pay...? 50 w29
//   row 21 "why did you choose velmora and not some other group?"
//   row 22-23 1, 2       5  w75
#include <algorithm>
#include <span>
#include <string>

#include "orderform/order_form.h"
#include "orderform/order_look.h"
#include "toolkit/text_effects.h"

namespace velmora {
namespace {

struct FieldSpot {
  std::string RequestForm::*text;
  std::string_view label;
  int column;
  int row;
  int width;
};

constexpr FieldSpot kContactFields[] = {
    {&RequestForm::handle, "handle", 14, 16, 46},
    {&RequestForm::groups, "groups", 14, 17, 46},
    {&RequestForm::email, "email/fido", 14, 18, 52},
    {&RequestForm::country, "country", 14, 19, 46},
    {&RequestForm::whereFound, "where did you get this velmora release?", 44, 20, 35},
    {&RequestForm::whyChosen1, "1", 5, 22, 75},
    {&RequestForm::whyChosen2, "2", 5, 23, 75},
};

constexpr FieldSpot kOrderFields[] = {
    {&RequestForm::who1, "#1", 5, 17, 20},
    {&RequestForm::who2, "#2", 31, 17, 20},
    {&RequestForm::who3, "#3", 57, 17, 20},
    {&RequestForm::description1, "#1", 5, 19, 74},
    {&RequestForm::description2, "#2", 5, 20, 74},
    {&RequestForm::description3, "#3", 5, 21, 74},
    {&RequestForm::description4, "#4", 5, 22, 74},
    {&RequestForm::willingToPay, "are you willing to pay for this? (yes/no/maybe)", 50, 23, 29},
};

struct PlainLabel {
  int column;
  int row;
  std::string text;
};

constexpr int kLabelColour = 4;
constexpr int kFieldColour = 10;

// A page is drawn top to bottom: on each row its plain label first, then its fields.
void DrawPage(Console& console, const RequestForm& form, std::span<const FieldSpot> fields,
              std::span<const PlainLabel> labels) {
  for (int row = 16; row <= 23; ++row) {
    for (const PlainLabel& label : labels) {
      if (label.row == row) {
        WriteAt(console, label.column, label.row, kLabelColour, 0, label.text);
      }
    }
    for (const FieldSpot& field : fields) {
      if (field.row == row) {
        ShowField(console, field.column, field.row, field.width, form.*field.text, field.label);
      }
    }
  }
}

void EditPage(Console& console, FormNavigation& navigation, const EditorVariant& variant,
              RequestForm& form, std::span<const FieldSpot> fields) {
  while (!navigation.pageDone) {
    navigation.currentField = std::clamp<std::uint8_t>(navigation.currentField, 1,
                                                       static_cast<std::uint8_t>(fields.size()));
    const FieldSpot& field = fields[navigation.currentField - 1];
    form.*field.text = EditField(console, navigation, variant, form.*field.text, field.label,
                                 field.column, field.row, field.width, kFieldColour, 0);
  }
  ClearFormArea(console);
}

}  // namespace

void OrderForm::ContactPage() {
  navigation.pageDone = false;
  navigation.currentField = 1;
  const PlainLabel labels[] = {{2, 21, "why did you choose velmora and not some other group?"}};
  DrawPage(console_, form, kContactFields, labels);
  EditPage(console_, navigation, editor_, form, kContactFields);
}

void OrderForm::OrderPage(std::string_view kindWord) {
  navigation.pageDone = false;
  navigation.currentField = 1;
  const PlainLabel labels[] = {
      {1, 16,
       "who should do this " + std::string(kindWord) +
           " (we need 3 names, incase some people are busy)"},
      {1, 18, "describe exactly what it is you want, .."},
  };
  DrawPage(console_, form, kOrderFields, labels);
  EditPage(console_, navigation, editor_, form, kOrderFields);
}

}  // namespace velmora
