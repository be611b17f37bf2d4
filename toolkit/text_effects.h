// Decorated text: the two letter-by-letter typing effects, the pulsing group-name step, the
// coloured text writer and the clearing of the request pages' form area.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/console.h"

namespace velmora {

// joinform: each letter white, then light grey, then dark grey, delayMs between the colours.
void TypeOutFading(Console& console, std::string_view text, int column, int row,
                   std::uint8_t delayMs);

// orderform: each letter dark grey, then light grey 160 ms later.
void TypeOutRising(Console& console, int column, int row, std::string_view text);

// joinform: "v e l m o r a !" at (16,19) in the colour, then 220 ms.
void GroupNameStep(Console& console, int colour);

// orderform: move, set both colours, write.
void WriteAt(Console& console, int column, int row, int foreground, int background,
             std::string_view text);

// orderform: rows 16 to 23 cleared in the current colours; the cursor ends at (1,23).
void ClearFormArea(Console& console);

}  // namespace velmora
