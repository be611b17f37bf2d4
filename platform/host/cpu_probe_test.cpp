// The processor probe on the processor the tests run on: the answers of a part with CPUID, the
// invalid-opcode handler left as it was found, and the family the system reports.
#include "platform/host/cpu_probe.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace velmora {
namespace {

void SomeoneElsesHandler(int) {}

struct Disposition {
  void* handler;
  int flags;
  bool maskHasSegv;
};

Disposition SigillDisposition() {
  struct sigaction now = {};
  sigaction(SIGILL, nullptr, &now);
  // The C library adds its return trampoline's flag to every handler it installs.
  constexpr int kRestorerFlag = 0x04000000;
  return {reinterpret_cast<void*>(now.sa_handler), now.sa_flags & ~kRestorerFlag,
          sigismember(&now.sa_mask, SIGSEGV) == 1};
}

// Every processor this runs on is at least a 32-bit part with CPUID, or gets the fixed answers
// that say so.
TEST(HostCpuProbe, AnswersAsAProcessorWithCpuid) {
  HostCpuProbe probe;
  EXPECT_EQ(probe.ShiftOneRightBy32(), 1);
  EXPECT_FALSE(probe.PushSpStoresDecremented());
  EXPECT_FALSE(probe.OperandSizeNopTraps());
  EXPECT_TRUE(probe.FlagBitToggles(0x40000));
  EXPECT_TRUE(probe.FlagBitToggles(0x200000));
  EXPECT_FALSE(probe.FlagBitToggles(0x2));  // bit 1 is fixed at 1
}

TEST(HostCpuProbe, LeavesTheInvalidOpcodeHandlerAsItFoundIt) {
  struct sigaction previous = {};
  struct sigaction other = {};
  other.sa_handler = SomeoneElsesHandler;
  sigemptyset(&other.sa_mask);
  sigaddset(&other.sa_mask, SIGSEGV);
  other.sa_flags = SA_RESTART;
  for (const bool installOther : {false, true}) {
    SCOPED_TRACE(installOther ? "a handler of its own" : "the default");
    if (installOther) {
      sigaction(SIGILL, &other, &previous);
    }
    const Disposition before = SigillDisposition();
    HostCpuProbe probe;
    probe.OperandSizeNopTraps();
    probe.OperandSizeNopTraps();
    const Disposition after = SigillDisposition();
    EXPECT_EQ(after.handler, before.handler);
    EXPECT_EQ(after.flags, before.flags);
    EXPECT_EQ(after.maskHasSegv, before.maskHasSegv);
    if (installOther) {
      sigaction(SIGILL, &previous, nullptr);
    }
  }
}

// CPUID's base family is the full family up to 15; above it the extended family adds on.
TEST(HostCpuProbe, ReportsTheFamilyTheSystemKnows) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  int family = -1;
  while (family < 0 && std::getline(cpuinfo, line)) {
    if (line.rfind("cpu family", 0) == 0) {
      family = std::stoi(line.substr(line.find(':') + 1));
    }
  }
  if (family < 0) {
    GTEST_SKIP() << "no x86 family in /proc/cpuinfo";
  }
  HostCpuProbe probe;
  EXPECT_EQ((probe.CpuidLeaf1Eax() >> 8) & 0xF, static_cast<std::uint32_t>(std::min(family, 15)));
}

}  // namespace
}  // namespace velmora
