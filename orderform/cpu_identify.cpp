// The processor identification: the generation tests in the order in which each one is safe to
// run on the processors that the one before has left.
#include "orderform/cpu_identify.h"

namespace velmora {
namespace {

constexpr std::uint32_t kAlignmentCheckFlag = 0x40000;  // EFLAGS bit 18, 80486 on
constexpr std::uint32_t kIdFlag = 0x200000;             // EFLAGS bit 21, CPUID present
constexpr std::uint8_t kIntelAdcResult = 0xC3;          // POP CS then ADC AL, C3h

}  // namespace

CpuType IdentifyCpu(CpuProbe& probe) {
  // Before the 80186 the shift uses its full count of 32 and leaves nothing.
  if (probe.ShiftOneRightBy32() == 0) {
    return probe.NecSequenceAl() == kIntelAdcResult ? CpuType{0x0000} : kNecV20;
  }
  // The 80186 pushes SP after the decrement, the 80286 and later before it.
  if (probe.PushSpStoresDecremented()) {
    return 0x0001;
  }
  // The 80286 knows no operand-size prefix.
  if (probe.OperandSizeNopTraps()) {
    return 0x0002;
  }
  if (!probe.FlagBitToggles(kAlignmentCheckFlag)) {
    return 0x0003;
  }
  if (!probe.FlagBitToggles(kIdFlag)) {
    return 0x0004;
  }
  return kCpuidPresent + ((probe.CpuidLeaf1Eax() >> 8) & 0x0F);
}

}  // namespace velmora
