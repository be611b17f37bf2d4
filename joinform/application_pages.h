// The seven question pages as data (title, fields, the rows each clears) and the loop that draws
// a page and edits its fields until the user changes page or leaves the form.
#pragma once

#include <span>
#include <string_view>

#include "joinform/application_form.h"
#include "toolkit/console.h"
#include "toolkit/field_editor.h"

namespace velmora {

struct PageField {
  Answer answer;
  std::string_view label;  // empty for the two reason lines under the shared question
  int labelColumn;
  int row;
  int length;
  // One blank cell between the label and the field.
  int FieldColumn() const { return labelColumn + static_cast<int>(label.size()) + 1; }
};

struct ApplicationPage {
  std::string_view title;
  std::span<const PageField> fields;  // in editing order, numbered from 1
  std::span<const int> clearedRows;
};

constexpr int kPagesPerForm = 3;

// Page 1 is the same for every role; pages 2 and 3 are the role's own.
const ApplicationPage& PageOf(ApplicantRole role, int pageNumber);

// Draws the page, edits its fields by currentField until pageDone, stores every edited answer
// back into the form, then clears the page's rows and hides the cursor.
void RunPage(Console& console, FormNavigation& navigation, const EditorVariant& variant,
             ApplicationForm& form, const ApplicationPage& page, int pageNumber);

}  // namespace velmora
