// joinform's look as it hands it to the toolkit: its cursor shapes, its fields' shaded bar, and
// its two text effects (made with the toolkit's TypeOut).
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/console.h"
#include "toolkit/field_editor.h"
#include "toolkit/palette.h"
#include "toolkit/text_effects.h"

namespace velmora {

// Hidden as the CGA's "no cursor" (20h 00h); shown as lines 6 to 7, the standard underline.
constexpr CursorValues kJoinCursorValues{{0x20, 0x00}, {0x06, 0x07}};

// Labels green while edited and dark grey after; the cursor shape is left as it is; Esc fades.
constexpr FieldLook kJoinFieldLook{.labelOffset = 1,
                                   .labelEditingColour = 2,
                                   .labelRestingColour = 8,
                                   .frame = FieldLook::Frame::kShadedBar,
                                   .cursorWhileEditing = false,
                                   .escapeFades = true};

// Each letter white, then light grey, then dark grey, delayMs between the colours.
void TypeOutFading(Console& console, std::string_view text, int column, int row,
                   std::uint8_t delayMs);

// "v e l m o r a !" at (16,19) in the colour, then 220 ms.
void GroupNameStep(Console& console, int colour);

}  // namespace velmora
