// The server's end of a telnet connection, on libtelnet: the options a BBS caller's terminal
// expects are offered at the start (BINARY and SUPPRESS-GO-AHEAD both ways, WILL ECHO, DO NAWS,
// DO TTYPE), what the caller sends comes out as the bytes it typed, its window size and its
// terminal type, and what we send goes out with IAC doubled. Like the key decoder it owns no
// descriptor: bytes in, bytes out. The door's telnet front and the programs' door mode on an
// inherited socket both speak through it.
//
// Everything the peer sends is bounded: a subnegotiation longer than libtelnet's buffer or a
// broken command sequence fails the link, a terminal type longer than kMaxTypeLength bytes is
// kept as an empty one, and replies to negotiation that the peer never reads fail it once they pass
// kMaxPendingOutput.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace velmora {

struct TelnetWindow {
  int columns = 0;
  int rows = 0;  // 0 when the terminal did not say
  bool operator==(const TelnetWindow&) const = default;
};

class TelnetLink {
 public:
  static constexpr std::size_t kMaxTypeLength = 64;
  static constexpr std::size_t kMaxPendingOutput = 256 * 1024;

  TelnetLink();
  ~TelnetLink();
  TelnetLink(const TelnetLink&) = delete;
  TelnetLink& operator=(const TelnetLink&) = delete;

  // Queues our offers; sent once, at the start.
  void Offer();
  void Receive(std::string_view bytes);
  void Send(std::string_view bytes);

  // What the caller typed since the last call. CR NUL and CR LF, the two ways a telnet client
  // sends Return, arrive as one CR, as a terminal's Enter does.
  std::string TakeTyped();
  // The bytes for the wire since the last call.
  std::string TakeOutput();
  std::size_t pendingOutput() const { return output_.size(); }
  // The latest window size the terminal reported (NAWS), once, then nullopt until it changes.
  std::optional<TelnetWindow> TakeWindow();
  // The first terminal type the terminal named (TTYPE IS), unchecked beyond its length;
  // empty when it was too long.
  const std::optional<std::string>& terminalType() const { return terminalType_; }
  // The peer broke the protocol or would not read: hang up.
  bool failed() const { return failed_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(const telnet_event_t& event);
  void Typed(std::string_view bytes);

  struct Free {
    void operator()(telnet_t* telnet) const;
  };
  std::unique_ptr<telnet_t, Free> telnet_;
  std::string typed_;
  std::string output_;
  std::optional<TelnetWindow> window_;
  std::optional<std::string> terminalType_;
  bool typeAsked_ = false;
  bool afterCr_ = false;
  bool failed_ = false;
};

}  // namespace velmora
