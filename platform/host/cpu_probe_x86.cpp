// The processor probe on x86-64: the generation tests run as real instructions, in the forms
// that user mode allows. The 8088-class questions cannot be asked here (see NecSequenceAl), and
// the identification never asks them: on any x86-64 part the shift and PUSH SP tests already
// say "80186 or later".
#include <setjmp.h>
#include <signal.h>

#include "platform/host/cpu_probe.h"

namespace velmora {
namespace {

// Where the invalid-opcode handler resumes. A signal handler reaches nothing but globals; it is
// set only while the handler is installed, around one instruction.
sigjmp_buf trapResume;

// The role of the interrupt 6 handler: continue at the resume point instead of the instruction
// that trapped. siglongjmp also puts back the signal mask that the handler's entry changed.
void InvalidOpcodeTrap(int) { siglongjmp(trapResume, 1); }

// User mode cannot disable interrupts; what could run between the flag writes is a signal
// handler on this thread, so signals are held back while the flags are changed.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

std::uint16_t HostCpuProbe::ShiftOneRightBy32() {
  // The 16-bit form, as on the 8086; every x86-64 part masks the count to five bits.
  std::uint16_t value = 1;
  asm("shrw %%cl, %0" : "+r"(value) : "c"(std::uint32_t{32}) : "cc");
  return value;
}

std::uint8_t HostCpuProbe::NecSequenceAl() {
  // In 64-bit mode POP CS does not exist and 0F 14 C3 decodes as UNPCKLPS xmm0, xmm3, so the
  // bytes tell nothing about NEC parts; the V20/V30 instruction set is not in any x86-64
  // processor. Answer as the Intel architecture does.
  return 0xC3;
}

bool HostCpuProbe::PushSpStoresDecremented() {
  std::uint64_t before = 0;
  std::uint64_t pushed = 0;
  // The pushes below the stack pointer would overwrite the red zone, where the compiler may
  // keep locals, so the stack pointer first steps past it.
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"
      "mov %%rsp, %0\n\t"
      "push %%rsp\n\t"
      "pop %1\n\t"
      "lea 128(%%rsp), %%rsp"
      : "=&r"(before), "=&r"(pushed)
      :
      : "memory");
  return pushed != before;
}

bool HostCpuProbe::OperandSizeNopTraps() {
  struct sigaction trap = {};
  struct sigaction saved = {};
  trap.sa_handler = InvalidOpcodeTrap;
  sigemptyset(&trap.sa_mask);
  sigaction(SIGILL, &trap, &saved);
  volatile bool trapped = false;
  if (sigsetjmp(trapResume, 1) == 0) {
    asm volatile(".byte 0x66, 0x90");
  } else {
    trapped = true;
  }
  sigaction(SIGILL, &saved, nullptr);
  return trapped;
}

bool HostCpuProbe::FlagBitToggles(std::uint32_t mask) {
  std::uint64_t original = 0;
  std::uint64_t readBack = 0;
  const SignalsHeld held;
  // Read the flags, write them with the bit inverted, read them back, write the original
  // again. The alignment-check bit set here is harmless: every access below is an aligned push.
  asm volatile(
      "lea -128(%%rsp), %%rsp\n\t"
      "pushfq\n\t"
      "pop %0\n\t"
      "mov %0, %1\n\t"
      "xor %2, %1\n\t"
      "push %1\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "pop %1\n\t"
      "push %0\n\t"
      "popfq\n\t"
      "lea 128(%%rsp), %%rsp"
      : "=&r"(original), "=&r"(readBack)
      : "r"(std::uint64_t{mask})
      : "cc", "memory");
  return ((original ^ readBack) & mask) != 0;
}

std::uint32_t HostCpuProbe::CpuidLeaf1Eax() {
  std::uint32_t eax = 1;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
  asm volatile("cpuid" : "+a"(eax), "=b"(ebx), "+c"(ecx), "=d"(edx));
  return eax;
}

}  // namespace velmora
