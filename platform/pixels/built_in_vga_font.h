// The VGA font table compiled into a program, for builds that cannot read the font file when
// they start (the web page). vga_font_table writes its definition from the font at build time.
#pragma once

#include "platform/pixels/vga_font.h"

namespace velmora {

const VgaFont& BuiltInVgaFont();

}  // namespace velmora
