// Checks on the text banners: the line that carries the group's name with its letters spread.
#pragma once

#include <string_view>

namespace velmora {

// Whether the word stands in the line with one or more blanks between its letters.
bool SpacedOut(std::string_view line, std::string_view word);

}  // namespace velmora
