// For tests: a processor of a chosen generation answering the probe's questions as that part
// would, and failing the test when asked something the part could not run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "toolkit/cpu_probe.h"

namespace velmora {

enum class Generation { k8088, kV20, k80186, k80286, k80386, k80486, kCpuid };

class SimulatedCpu : public CpuProbe {
 public:
  explicit SimulatedCpu(Generation generation, std::uint32_t leaf1Eax = 0)
      : generation_(generation), leaf1Eax_(leaf1Eax) {}

  std::uint16_t ShiftOneRightBy32() override { return AtLeast(Generation::k80186) ? 1 : 0; }
  std::uint8_t NecSequenceAl() override {
    // POP CS exists only before the 80186.
    Require(!AtLeast(Generation::k80186), "POP CS");
    return generation_ == Generation::kV20 ? 0x00 : 0xC3;
  }
  bool PushSpStoresDecremented() override { return !AtLeast(Generation::k80286); }
  bool OperandSizeNopTraps() override {
    Require(AtLeast(Generation::k80286), "the invalid-opcode trap");
    return generation_ == Generation::k80286;
  }
  bool FlagBitToggles(std::uint32_t mask) override {
    Require(AtLeast(Generation::k80386), "32-bit flags");
    return mask == 0x40000 ? AtLeast(Generation::k80486) : AtLeast(Generation::kCpuid);
  }
  std::uint32_t CpuidLeaf1Eax() override {
    Require(AtLeast(Generation::kCpuid), "CPUID");
    return leaf1Eax_;
  }

 private:
  bool AtLeast(Generation generation) const { return generation_ >= generation; }
  static void Require(bool runs, const char* what) {
    if (!runs) {
      ADD_FAILURE() << "asked a processor without " << what;
    }
  }

  Generation generation_;
  std::uint32_t leaf1Eax_;
};

}  // namespace velmora
