// The terminal machine. One buffered write per frame; Pump sleeps in poll() until a byte, a
// signal or the deadline, so a program blocked on a key uses no CPU.
#include "platform/terminal/terminal_machine.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "toolkit/program_exit.h"

namespace velmora {
namespace {

constexpr std::string_view kEnlargeRequest = "Please enlarge the terminal to 80x25";

}  // namespace

TerminalMachine::TerminalMachine(int inFd, int outFd, int wakeFd, TerminalTraits traits,
                                 KeyDecoderSettings input)
    : inFd_(inFd), outFd_(outFd), wakeFd_(wakeFd), writer_(traits), decoder_(input) {
  out_.reserve(64 * 1024);
}

Micros TerminalMachine::Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Micros{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

void TerminalMachine::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(outFd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EAGAIN) {
        pollfd p{outFd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal is gone; nothing more to show
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TerminalMachine::Beep() { Write("\a"); }

void TerminalMachine::Present(const Screen& screen, const Dac& dac, CursorShape cursor) {
  lastScreen_ = screen;
  lastDac_ = dac;
  lastCursor_ = cursor;
  presented_ = true;
  if (tooSmall_) {
    return;
  }
  out_.clear();
  writer_.Render(screen, dac, cursor, out_);
  Write(out_);
}

void TerminalMachine::Repaint() {
  winsize size{};
  const bool known = ::ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
  tooSmall_ = known && (size.ws_col < kScreenColumns || size.ws_row < kScreenRows);
  writer_.Invalidate(true);
  if (tooSmall_) {
    std::string_view text =
        kEnlargeRequest.substr(0, std::min<std::size_t>(kEnlargeRequest.size(), size.ws_col));
    const int row = size.ws_row / 2 + 1;
    const int column = static_cast<int>((size.ws_col - text.size()) / 2) + 1;
    std::string request = "\x1b[0m\x1b[H\x1b[J\x1b[?25l\x1b[" + std::to_string(row) + ";" +
                          std::to_string(column) + "H";
    request += text;
    Write(request);
    return;
  }
  if (presented_) {
    Present(lastScreen_, lastDac_, lastCursor_);
  }
}

void TerminalMachine::Deliver(const std::vector<KeyStroke>& decoded, KeyQueue& keys) {
  for (const KeyStroke key : decoded) {
    if (key == kCtrlBreak) {
      keys.PushBreak();
    } else {
      keys.Push(key);
    }
  }
}

void TerminalMachine::SettleEscape(KeyQueue& keys) {
  if (!decoder_.Holding()) {
    return;
  }
  const int idleMs = static_cast<int>((Now() - lastByteAt_) / 1000);
  decoded_.clear();
  decoder_.Elapsed(idleMs - reportedIdleMs_, decoded_);
  reportedIdleMs_ = idleMs;
  Deliver(decoded_, keys);
}

void TerminalMachine::ReadInput(KeyQueue& keys) {
  std::array<std::uint8_t, 4096> buffer;
  const ssize_t n = ::read(inFd_, buffer.data(), buffer.size());
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) {
      return;
    }
    inputClosed_ = true;
    return;
  }
  if (n == 0) {
    inputClosed_ = true;
    return;
  }
  decoded_.clear();
  for (ssize_t i = 0; i < n; ++i) {
    decoder_.Feed(buffer[static_cast<std::size_t>(i)], decoded_);
  }
  lastByteAt_ = Now();
  reportedIdleMs_ = 0;
  Deliver(decoded_, keys);
  for (const ModeReport report : decoder_.modeReports) {
    if (onModeReport) {
      onModeReport(report);
    }
  }
  decoder_.modeReports.clear();
  if (decoder_.protocolOffered && !protocolSeen_) {
    protocolSeen_ = true;
    if (onProtocolOffered) {
      onProtocolOffered();
    }
  }
}

void TerminalMachine::ReadWakeups(KeyQueue& keys) {
  std::array<std::uint8_t, 64> signals;
  for (;;) {
    const ssize_t n = ::read(wakeFd_, signals.data(), signals.size());
    if (n <= 0) {
      return;
    }
    for (ssize_t i = 0; i < n; ++i) {
      if (onSignal) {
        onSignal(signals[static_cast<std::size_t>(i)], keys);
      }
    }
  }
}

void TerminalMachine::AwaitAttributes(KeyQueue& keys, Micros timeout) {
  const Micros end = Now() + timeout;
  while (!decoder_.attributesAnswered && !inputClosed_) {
    const Micros now = Now();
    if (now >= end) {
      return;
    }
    pollfd p{inFd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>((end - now + 999) / 1000)) > 0) {
      ReadInput(keys);
    }
  }
}

void TerminalMachine::Pump(KeyQueue& keys, Micros deadline) {
  const std::size_t queuedBefore = keys.Size();
  const bool breakBefore = keys.breakRaised;
  for (;;) {
    if (inputClosed_) {
      // The terminal hung up: there will never be another key.
      throw ProgramExit{128 + SIGHUP, {}, SIGHUP};
    }
    SettleEscape(keys);
    if (keys.Size() != queuedBefore || keys.breakRaised != breakBefore) {
      return;
    }
    const Micros now = Now();
    int timeoutMs = -1;
    if (deadline != kForever) {
      timeoutMs = deadline <= now
                      ? 0
                      : static_cast<int>(std::min<Micros>((deadline - now + 999) / 1000, 1 << 30));
    }
    if (decoder_.Holding()) {
      const Micros settleAt =
          lastByteAt_ + Micros{reportedIdleMs_ + decoder_.MillisecondsLeft()} * 1000;
      const int left = static_cast<int>(std::max<Micros>(0, (settleAt - now + 999) / 1000));
      timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
    }
    std::array<pollfd, 2> fds = {pollfd{inFd_, POLLIN, 0}, pollfd{wakeFd_, POLLIN, 0}};
    const int ready = ::poll(fds.data(), wakeFd_ >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0 && errno != EINTR) {
      inputClosed_ = true;
      continue;
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      ReadWakeups(keys);
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      ReadInput(keys);
    }
    if (keys.Size() != queuedBefore || keys.breakRaised != breakBefore) {
      return;
    }
    if (deadline != kForever && Now() >= deadline) {
      return;
    }
  }
}

}  // namespace velmora
