// The host's processor probe: the toolkit's CpuProbe, answered by this processor.
#pragma once

#include <cstdint>

#include "toolkit/cpu_probe.h"

namespace velmora {

// The processor this program runs on. Which file implements it is the build's choice by
// processor: the instruction-level tests on x86-64, fixed answers elsewhere.
class HostCpuProbe final : public CpuProbe {
 public:
  std::uint16_t ShiftOneRightBy32() override;
  std::uint8_t NecSequenceAl() override;
  bool PushSpStoresDecremented() override;
  bool OperandSizeNopTraps() override;
  bool FlagBitToggles(std::uint32_t mask) override;
  std::uint32_t CpuidLeaf1Eax() override;
};

}  // namespace velmora
