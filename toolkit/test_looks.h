// For the toolkit's tests: a field look and cursor shapes of each kind the programs pass (each
// program holds its own; these have the same values, so the tests read as the screens do).
#pragma once

#include "toolkit/field_editor.h"
#include "toolkit/palette.h"

namespace velmora {

constexpr CursorValues kShadedCursorValues{{0x20, 0x00}, {0x06, 0x07}};
constexpr CursorValues kBracketedCursorValues{{0xFF, 0xFF}, {0x07, 0x08}};

constexpr FieldLook kShadedLook{.labelOffset = 1,
                                .labelEditingColour = 2,
                                .labelRestingColour = 8,
                                .frame = FieldLook::Frame::kShadedBar,
                                .cursorWhileEditing = false,
                                .escapeFades = true};
constexpr FieldLook kBracketedLook{.labelOffset = 2,
                                   .labelEditingColour = 12,
                                   .labelRestingColour = 4,
                                   .frame = FieldLook::Frame::kBrackets,
                                   .cursorWhileEditing = true,
                                   .escapeFades = false};

}  // namespace velmora
