// Finding a spaced-out word in a banner line.
#include "tools/pictures/banner_rules.h"

namespace velmora {

// Tries each place where the word's first letter occurs, then steps over blanks to the following
// letters; the word must not be empty.
bool SpacedOut(std::string_view line, std::string_view word) {
  for (std::size_t start = line.find(word[0]); start != std::string_view::npos;
       start = line.find(word[0], start + 1)) {
    std::size_t at = start;
    std::size_t letter = 1;
    while (letter < word.size()) {
      const std::size_t next = line.find_first_not_of(' ', at + 1);
      // With next == at + 1 no blank lies between the letters, so "AB" fails.
      if (next == std::string_view::npos || next == at + 1 || line[next] != word[letter]) {
        break;
      }
      at = next;
      ++letter;
    }
    if (letter == word.size()) {
      return true;
    }
  }
  return false;
}

}  // namespace velmora
