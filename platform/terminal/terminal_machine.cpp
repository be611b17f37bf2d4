// The terminal machine. Output goes through a descriptor of its own on the terminal, opened
// without blocking (the shell's shares the flags of fd 1, so that one stays as it is): a
// terminal that reads slowly, or not at all, never holds the program in write(). Frames that
// come while the last one is still going out are dropped; the writer diffs against what it
// sent, so the next frame drawn carries every change, fades keep their length and the last
// frame arrives whole. Pump sleeps in poll() until a byte, a signal, room on the terminal or
// the deadline, so a program blocked on a key uses no CPU.
#include "platform/terminal/terminal_machine.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "toolkit/program_exit.h"

namespace velmora {
namespace {

// Longest first; each names the size needed.
constexpr std::string_view kEnlargeForms[] = {
    "Please enlarge the terminal to 80x25",
    "Please enlarge to 80x25",
    "Enlarge to 80x25",
    "Need 80x25",
    "80x25",
};

// For a caller on an ANSI-BBS terminal: its terminal program shows a status line of its own
// on the 25th row unless told not to; none of the kind is known to take a request to change
// that (CTerm drops the resize request below as a sequence it does not handle).
constexpr std::string_view kBbsNotice[] = {
    "This screen needs 80x25: your terminal shows fewer rows.",
    "Turn the terminal's status line off to get the 25th row.",
};

// After a signal, what is still queued gets this long to go out.
constexpr Micros kEndingGrace = 50'000;

int OpenWithoutBlocking(int fd) {
  std::array<char, 256> path{};
  if (::ttyname_r(fd, path.data(), path.size()) != 0) {
    return -1;
  }
  const int reopened = ::open(path.data(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat ours {};
  struct stat theirs {};
  if (reopened >= 0 && (::fstat(reopened, &ours) != 0 || ::fstat(fd, &theirs) != 0 ||
                        ours.st_rdev != theirs.st_rdev)) {
    ::close(reopened);
    return -1;
  }
  return reopened;
}

}  // namespace

std::string EnlargeRequest(int columns, int rows, const TerminalTraits& traits) {
  std::vector<std::string> lines;
  constexpr std::size_t kNoticeWidth = std::max(kBbsNotice[0].size(), kBbsNotice[1].size());
  if (traits.ansiBbs && columns >= static_cast<int>(kNoticeWidth) + 4 &&
      rows >= static_cast<int>(std::size(kBbsNotice)) + 2) {
    // Framed in double lines: CP437 C9 CD BB, BA, C8 CD BC.
    const std::string rule(kNoticeWidth + 2, '\xCD');
    lines.push_back("\xC9" + rule + "\xBB");
    for (const std::string_view line : kBbsNotice) {
      lines.push_back("\xBA " + std::string(line) + std::string(kNoticeWidth - line.size(), ' ') +
                      " \xBA");
    }
    lines.push_back("\xC8" + rule + "\xBC");
  }
  if (lines.empty()) {
    for (const std::string_view form : kEnlargeForms) {
      if (static_cast<int>(form.size()) <= columns) {
        lines.emplace_back(form);
        break;
      }
    }
  }
  if (lines.empty()) {
    // Narrower than the size itself: the size over as many rows as it takes.
    std::string_view size = kEnlargeForms[std::size(kEnlargeForms) - 1];
    const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
    for (; !size.empty(); size.remove_prefix(std::min(width, size.size()))) {
      lines.emplace_back(size.substr(0, width));
    }
  }
  // ANSI.SYS has no cursor to hide.
  std::string request = "\x1b[0m" + std::string(EraseScreen(traits)) +
                        (PlainAnsiBbs(traits) ? "" : "\x1b[?25l");
  const int top = std::max(1, rows / 2 + 1 - static_cast<int>(lines.size()) / 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int column = std::max(0, (columns - static_cast<int>(lines[i].size())) / 2) + 1;
    request +=
        "\x1b[" + std::to_string(top + static_cast<int>(i)) + ";" + std::to_string(column) + "H";
    request += lines[i];
  }
  return request;
}

TerminalMachine::TerminalMachine(int inFd, int outFd, int wakeFd, TerminalTraits traits,
                                 KeyDecoderSettings input)
    : inFd_(inFd),
      outFd_(outFd),
      wakeFd_(wakeFd),
      writeFd_(OpenWithoutBlocking(outFd)),
      writer_(std::move(traits)),
      decoder_(input) {
  if (writeFd_ < 0) {
    writeFd_ = outFd;  // no second descriptor: writes block, as any program's do
  }
  pending_.reserve(64 * 1024);
}

TerminalMachine::~TerminalMachine() {
  if (writeFd_ != outFd_) {
    ::close(writeFd_);
  }
}

Micros TerminalMachine::Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Micros{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

void TerminalMachine::Flush() {
  for (;;) {
    while (sent_ < pending_.size()) {
      const ssize_t n = ::write(writeFd_, pending_.data() + sent_, pending_.size() - sent_);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0 && errno == EAGAIN) {
        return;
      }
      if (n <= 0) {
        sent_ = pending_.size();  // the terminal is gone; nothing more to show
        break;
      }
      sent_ += static_cast<std::size_t>(n);
    }
    pending_.clear();
    sent_ = 0;
    if (!frameWaiting_ || tooSmall_) {
      return;
    }
    frameWaiting_ = false;
    writer_.Render(lastScreen_, lastDac_, lastCursor_, pending_);
    if (pending_.empty()) {
      return;
    }
  }
}

void TerminalMachine::Write(std::string_view bytes) {
  pending_ += bytes;
  Flush();
}

bool TerminalMachine::Finish(Micros timeout) {
  const Micros end = Now() + (ending_ ? std::min(timeout, kEndingGrace) : timeout);
  Flush();
  while (!pending_.empty()) {
    const Micros now = Now();
    if (now >= end) {
      break;
    }
    std::array<pollfd, 2> fds = {pollfd{writeFd_, POLLOUT, 0}, pollfd{wakeFd_, POLLIN, 0}};
    const int ready =
        ::poll(fds.data(), wakeFd_ >= 0 ? 2 : 1, static_cast<int>((end - now + 999) / 1000));
    if (ready < 0 && errno != EINTR) {
      break;
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      break;  // a signal: it is read, and acted on, by whoever owns the descriptor
    }
    Flush();
  }
  return pending_.empty();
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
  frameWaiting_ = true;
  Flush();
}

void TerminalMachine::Repaint() {
  winsize size{};
  const bool known = ::ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
  tooSmall_ = known && (size.ws_col < kScreenColumns || size.ws_row < kScreenRows);
  writer_.Invalidate(true);
  frameWaiting_ = false;
  if (tooSmall_) {
    std::string request;
    if (!resizeAsked_ && !PlainAnsiBbs(writer_.traits())) {
      // Terminals that may resize themselves do so (xterm's window operations, if allowed);
      // the others ignore it. Asked once: a person who shrinks it again means it.
      request = "\x1b[8;" + std::to_string(std::max<int>(size.ws_row, kScreenRows)) + ";" +
                std::to_string(std::max<int>(size.ws_col, kScreenColumns)) + "t";
      resizeAsked_ = true;
    }
    Write(request + EnlargeRequest(size.ws_col, size.ws_row, writer_.traits()));
    return;
  }
  if (presented_) {
    frameWaiting_ = true;
    Flush();
  }
}

void TerminalMachine::Deliver(KeyQueue& keys) {
  for (std::size_t i = 0; i < decoded_.size(); ++i) {
    const KeyStroke key = decoded_[i];
    if (tooSmall_ && key != kCtrlBreak) {
      continue;  // typed blind: the program goes on where it was once the screen fits
    }
    if (key == kCtrlBreak) {
      keys.PushBreak();
    } else if (pasted_[i]) {
      keys.PushPasted(key);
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
  pasted_.assign(decoded_.size(), decoder_.Pasting());
  reportedIdleMs_ = idleMs;
  Deliver(keys);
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
  pasted_.clear();
  for (ssize_t i = 0; i < n; ++i) {
    decoder_.Feed(buffer[static_cast<std::size_t>(i)], decoded_);
    pasted_.resize(decoded_.size(), decoder_.Pasting());  // the keys this byte gave
  }
  lastByteAt_ = Now();
  reportedIdleMs_ = 0;
  Deliver(keys);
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
        try {
          onSignal(signals[static_cast<std::size_t>(i)], keys);
        } catch (...) {
          ending_ = true;
          throw;
        }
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
      throw SignalExit(SIGHUP);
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
    // Once the program reads no more keys, what is typed stays in the terminal for the shell:
    // the input is then watched for a hang-up alone.
    const bool leaving = keys.reader == KeyReader::kNone;
    if (leaving && !inputLeft_) {
      inputLeft_ = true;
      if (onInputLeft) {
        onInputLeft();
      }
    }
    // The terminal's input, the wake-up descriptor, and the terminal's output while it owes
    // room for what is queued; an absent one is -1, which poll() passes over.
    std::array<pollfd, 3> fds = {pollfd{inFd_, static_cast<short>(leaving ? 0 : POLLIN), 0},
                                 pollfd{wakeFd_, POLLIN, 0},
                                 pollfd{pending_.empty() ? -1 : writeFd_, POLLOUT, 0}};
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR) {
      inputClosed_ = true;
      continue;
    }
    if (ready > 0 && fds[2].revents != 0) {
      Flush();
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      ReadWakeups(keys);
    }
    if (ready > 0 && leaving && (fds[0].revents & (POLLHUP | POLLERR))) {
      inputClosed_ = true;
    } else if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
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
