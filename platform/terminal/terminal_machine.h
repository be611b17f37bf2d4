// The Machine served by a real terminal: frames written to the output descriptor without
// blocking, keys read from the input descriptor with poll(), the monotonic clock. Signals
// reach it as bytes on a wake-up descriptor (the session's self-pipe) and are handed to the
// session's handler from inside Pump, where it is safe to unwind.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"
#include "toolkit/machine.h"

namespace velmora {

// What a terminal of the given size shows while it is smaller than the PC screen: the longest
// form of the request that fits its width, which always names the size needed, centred, and
// the cursor hidden. An ANSI-BBS terminal gets it in its own set, and at 80 columns a framed
// notice in CP437 that says where the 25th row went: SyncTERM's status line takes it.
std::string EnlargeRequest(int columns, int rows, const TerminalTraits& traits = {});

class TerminalMachine : public Machine {
 public:
  TerminalMachine(int inFd, int outFd, int wakeFd, TerminalTraits traits,
                  KeyDecoderSettings input = {});
  ~TerminalMachine() override;
  TerminalMachine(const TerminalMachine&) = delete;
  TerminalMachine& operator=(const TerminalMachine&) = delete;

  void Present(const Screen& screen, const Dac& dac, CursorShape cursor) override;
  void Pump(KeyQueue& keys, Micros deadline) override;
  Micros Now() override;
  void Beep() override;

  // Reads the terminal's size again and draws everything anew (or, on a terminal smaller than
  // the PC screen, the request to enlarge it, once also asking the terminal to grow).
  void Repaint();
  // Queues bytes behind what the terminal has not taken yet; they are never dropped.
  void Write(std::string_view bytes);
  // Waits until the terminal has taken everything queued and the last frame, for at most the
  // timeout, and less once a signal came (one waiting on the wake-up descriptor, or one that
  // ended the program): a terminal that stopped reading must not keep the program alive.
  // True when all of it went out.
  bool Finish(Micros timeout);

  bool tooSmall() const { return tooSmall_; }
  const Screen& lastScreen() const { return lastScreen_; }
  // Reads and decodes input (keys go to the queue) until the device attributes reply has come
  // or the time is up: a reply that arrived after the end would be typed at the shell prompt.
  void AwaitAttributes(KeyQueue& keys, Micros timeout);

  // Called from Pump with each signal number read from the wake-up descriptor; may throw.
  std::function<void(int signal, KeyQueue& keys)> onSignal;
  // Called from Pump the first time the keyboard protocol is offered.
  std::function<void()> onProtocolOffered;
  // Called with each mode report the terminal sends.
  std::function<void(ModeReport)> onModeReport;
  // Called from Pump once the program reads no more keys, before its input is left alone.
  std::function<void()> onInputLeft;

 private:
  void Deliver(KeyQueue& keys);
  void Flush();
  void ReadInput(KeyQueue& keys);
  void ReadWakeups(KeyQueue& keys);
  void SettleEscape(KeyQueue& keys);

  int inFd_;
  int outFd_;
  int wakeFd_;
  int writeFd_;  // the terminal opened again without blocking, or outFd
  FrameWriter writer_;
  KeyDecoder decoder_;
  // Output the terminal has not taken yet, from sent_ on. While any is left, frames are not
  // drawn: the latest one is drawn (against what was sent) once the terminal has caught up.
  std::string pending_;
  std::size_t sent_ = 0;
  bool frameWaiting_ = false;
  bool ending_ = false;  // a signal ends the program
  bool resizeAsked_ = false;
  std::vector<KeyStroke> decoded_;
  std::vector<bool> pasted_;  // for each of decoded_: part of a paste, kept whole in the queue
  Screen lastScreen_;
  Dac lastDac_{};
  CursorShape lastCursor_;
  bool presented_ = false;
  bool tooSmall_ = false;
  bool protocolSeen_ = false;
  bool inputClosed_ = false;
  bool inputLeft_ = false;
  Micros lastByteAt_ = 0;
  int reportedIdleMs_ = 0;
};

}  // namespace velmora
