// The processor probe: each generation test that the processor identification makes, as one
// question to the processor this program runs on. The decision between the answers is the
// program's; here are only the instructions whose effect differs between generations.
#pragma once

#include <cstdint>

namespace velmora {

class CpuProbe {
 public:
  virtual ~CpuProbe() = default;
  // The 16-bit value 1 shifted right by a count of 32 in CL: 0 before the 80186 (the full count
  // is used), 1 from the 80186 on (the count is taken modulo 32).
  virtual std::uint16_t ShiftOneRightBy32() = 0;
  // AL after AL = 0, a clear carry, PUSH CS and the bytes 0F 14 C3: C3h on an 8088/8086
  // (POP CS, ADC AL, C3h), 0 on an NEC V20/V30.
  virtual std::uint8_t NecSequenceAl() = 0;
  // Whether PUSH SP stores the decremented stack pointer, as the 80186 and older do.
  virtual bool PushSpStoresDecremented() = 0;
  // Whether the operand-size-prefixed no-op 66 90 raises the invalid-opcode trap (80286).
  virtual bool OperandSizeNopTraps() = 0;
  // Whether the given bit of the flags register can be changed (bit 18 from the 80486 on,
  // bit 21 on processors with CPUID). The flags are as before when it returns.
  virtual bool FlagBitToggles(std::uint32_t mask) = 0;
  // EAX after CPUID with EAX = 1.
  virtual std::uint32_t CpuidLeaf1Eax() = 0;
};

}  // namespace velmora
