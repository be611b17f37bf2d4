// orderform's look as it hands it to the toolkit: its cursor shapes, its fields' brackets, and
// its typing effect and form-area clear.
#pragma once

#include <string_view>

#include "toolkit/console.h"
#include "toolkit/field_editor.h"
#include "toolkit/palette.h"
#include "toolkit/text_effects.h"

namespace velmora {

// Hidden by FFh FFh (bit 5 of the start set); shown as lines 7 to 8.
constexpr CursorValues kOrderCursorValues{{0xFF, 0xFF}, {0x07, 0x08}};

// Labels light red while edited and red after; the cursor shows only while a field is edited;
// Esc blacks the palette out at once.
constexpr FieldLook kOrderFieldLook{.labelOffset = 2,
                                    .labelEditingColour = 12,
                                    .labelRestingColour = 4,
                                    .frame = FieldLook::Frame::kBrackets,
                                    .cursorWhileEditing = true,
                                    .escapeFades = false};

// Each letter dark grey, then light grey 160 ms later.
void TypeOutRising(Console& console, int column, int row, std::string_view text);

// Rows 16 to 23 cleared in the current colours; the cursor ends at (1,23).
void ClearFormArea(Console& console);

}  // namespace velmora
