// The processor probe where the x86 generation tests cannot run (another processor family).
// The answers lead the identification down to its CPUID step with family 15, which has no name,
// so the information screen shows "unknown" while the result keeps its usual layout.
#include "platform/host/cpu_probe.h"

namespace velmora {

std::uint16_t HostCpuProbe::ShiftOneRightBy32() { return 1; }
std::uint8_t HostCpuProbe::NecSequenceAl() { return 0xC3; }
bool HostCpuProbe::PushSpStoresDecremented() { return false; }
bool HostCpuProbe::OperandSizeNopTraps() { return false; }
bool HostCpuProbe::FlagBitToggles(std::uint32_t) { return true; }
std::uint32_t HostCpuProbe::CpuidLeaf1Eax() { return 0x0F00; }

}  // namespace velmora
