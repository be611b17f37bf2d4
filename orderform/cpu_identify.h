// Which x86 processor family this is, from the 8088 to processors that answer CPUID, and
// whether it is an NEC V20/V30: the decision between the generation tests that a CpuProbe runs.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "toolkit/cpu_probe.h"

namespace velmora {

// Bits 0-7: the family byte (0 8088/8086, 1 80186, 2 80286, 3 80386, 4 80486 without CPUID, or
// CPUID's family 0-15); bit 8: cpuidPresent; bit 9: necV20 (the family byte is then 0).
using CpuType = std::uint16_t;

constexpr CpuType kCpuidPresent = 0x0100;
constexpr CpuType kNecV20 = 0x0200;

constexpr std::uint8_t FamilyOf(CpuType type) { return type & 0xFF; }

// Names by family byte; 7 and above have none.
constexpr std::array<std::string_view, 7> CpuNames = {"8088/8086", "80186", "80286", "80386",
                                                      "80486",     "80586", "80686"};

// Each test runs only after the one before has shown that its instructions exist.
CpuType IdentifyCpu(CpuProbe& probe);

}  // namespace velmora
