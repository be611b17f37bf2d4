// The processor identification against simulated processors of every generation, and once on
// this machine, where the invalid-opcode handler must be given back as it was.
#include "orderform/cpu_identify.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "orderform/simulated_cpu.h"
#include "platform/host/cpu_probe.h"

namespace velmora {
namespace {

TEST(IdentifyCpu, TellsEachGenerationAndAsksOnlyWhatItCanRun) {
  struct Case {
    const char* name;
    Generation generation;
    std::uint32_t leaf1Eax;
    CpuType expected;
  };
  const Case cases[] = {
      {"8088", Generation::k8088, 0, 0x0000},
      {"V20", Generation::kV20, 0, 0x0200},
      {"80186", Generation::k80186, 0, 0x0001},
      {"80286", Generation::k80286, 0, 0x0002},
      {"80386", Generation::k80386, 0, 0x0003},
      {"80486 without CPUID", Generation::k80486, 0, 0x0004},
      {"family 5", Generation::kCpuid, 0x0000'0543, 0x0105},
      {"family 6", Generation::kCpuid, 0x0001'06A5, 0x0106},
      // Extended family and model bits around the family field are not part of it.
      {"family 15", Generation::kCpuid, 0x0080'0F12, 0x010F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedCpu cpu(c.generation, c.leaf1Eax);
    EXPECT_EQ(IdentifyCpu(cpu), c.expected);
    EXPECT_EQ(IdentifyCpu(cpu), c.expected);
  }
}

TEST(IdentifyCpu, OnThisMachineFindsCpuidAndLeavesSigillAsItWas) {
  struct sigaction before = {};
  sigaction(SIGILL, nullptr, &before);
  HostCpuProbe probe;
  const CpuType type = IdentifyCpu(probe);
  struct sigaction after = {};
  sigaction(SIGILL, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  // The C library adds its return trampoline's flag to every handler it installs.
  constexpr int kRestorerFlag = 0x04000000;
  EXPECT_EQ(after.sa_flags & ~kRestorerFlag, before.sa_flags & ~kRestorerFlag);
  EXPECT_EQ(type, kCpuidPresent + ((probe.CpuidLeaf1Eax() >> 8) & 0x0F));
}

}  // namespace
}  // namespace velmora
