// Key scripts for headless runs: plain bytes are typed as they stand, names in braces are keys
// ("handle{enter}{alt-s}{esc}").
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/keyboard.h"

namespace velmora {

struct NamedKey {
  std::string_view name;
  KeyStroke key;
};

constexpr NamedKey kNamedKeys[] = {
    {"enter", Typed(13)},
    {"esc", Typed(27)},
    {"up", Extended(scan::kUp)},
    {"down", Extended(scan::kDown)},
    {"left", Extended(scan::kLeft)},
    {"right", Extended(scan::kRight)},
    {"pgup", Extended(scan::kPageUp)},
    {"pgdn", Extended(scan::kPageDown)},
    {"alt-s", Extended(scan::kAltS)},
    {"f1", Extended(scan::kF1)},
};

struct KeyScript {
  std::vector<KeyStroke> keys;
  std::string unknownName;  // the first name in braces that is no key, or an unclosed brace
  bool Valid() const { return unknownName.empty(); }
};

inline KeyScript ParseKeyScript(std::string_view script) {
  KeyScript result;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      result.keys.push_back(Typed(static_cast<std::uint8_t>(script[i])));
      continue;
    }
    const std::size_t end = script.find('}', i);
    const std::string_view name =
        end == std::string_view::npos ? script.substr(i + 1) : script.substr(i + 1, end - i - 1);
    const auto* row = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                   [&](const NamedKey& k) { return k.name == name; });
    if (end == std::string_view::npos || row == std::end(kNamedKeys)) {
      result.unknownName = std::string(name);
      return result;
    }
    result.keys.push_back(row->key);
    i = end;
  }
  return result;
}

}  // namespace velmora
