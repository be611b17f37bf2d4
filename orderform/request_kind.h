// The four kinds of work that can be requested, with everything that differs between them: the
// menu entry, the order page's kind word, the request file and its kind line.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora {

enum class RequestKind : std::uint8_t { Ansi = 1, Ascii = 2, VgaRip = 3, Code = 4 };

constexpr int kKindCount = 4;

struct KindTraits {
  std::string_view menuText;
  int menuColumn;
  std::string_view kindWord;  // in the order page's heading; "vga/rip" has no question mark
  std::string_view fileName;
  std::string_view kindLine;  // line 24 of the request file
};

constexpr std::array<KindTraits, kKindCount> kKindTraits = {{
    {" ansi ", 47, "ansi?", "ANSI_REQ.VEL", "they want these people to make this ANSI -"},
    {" ascii ", 55, "ascii?", "ASCI_REQ.VEL", "they want these people to make this ASCII -"},
    {" vga/rip ", 64, "vga/rip", "VGARIP_R.VEL", "they want these people to make this VGA / RIP -"},
    {" code ", 75, "code?", "CODE_REQ.VEL", "they want these people to make this CODE -"},
}};

// Row 22 of the kind menu under its entries: the three "//" pairs fall between them.
constexpr std::string_view kMenuSeparator = "     //       //         //     ";

// Kinds count from 1.
constexpr const KindTraits& TraitsOf(RequestKind kind) {
  return kKindTraits[static_cast<int>(kind) - 1];
}

constexpr bool IsKind(RequestKind kind) {
  return static_cast<int>(kind) >= 1 && static_cast<int>(kind) <= kKindCount;
}

}  // namespace velmora
