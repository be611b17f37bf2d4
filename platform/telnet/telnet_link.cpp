// The telnet link on libtelnet. libtelnet keeps each option's negotiation state (RFC 1143) and
// answers the peer from the table below: what we offer is agreed to when asked for, everything
// else is refused.
#include "platform/telnet/telnet_link.h"

#include <libtelnet.h>

#include <utility>

namespace velmora {

namespace {

// us: what we will do; him: what we ask the peer to do.
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},  // we echo; the terminal must not
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

struct Offer {
  unsigned char command;
  unsigned char option;
};
constexpr Offer kOffers[] = {
    {TELNET_WILL, TELNET_TELOPT_BINARY}, {TELNET_DO, TELNET_TELOPT_BINARY},
    {TELNET_WILL, TELNET_TELOPT_SGA},    {TELNET_DO, TELNET_TELOPT_SGA},
    {TELNET_WILL, TELNET_TELOPT_ECHO},   {TELNET_DO, TELNET_TELOPT_NAWS},
    {TELNET_DO, TELNET_TELOPT_TTYPE},
};

}  // namespace

void TelnetLink::Free::operator()(telnet_t* telnet) const { telnet_free(telnet); }

TelnetLink::TelnetLink() : telnet_(telnet_init(kOptions, &TelnetLink::OnEvent, 0, this)) {
  failed_ = telnet_ == nullptr;
}

TelnetLink::~TelnetLink() = default;

void TelnetLink::Offer() {
  for (const auto& [command, option] : kOffers) {
    telnet_negotiate(telnet_.get(), command, option);
  }
}

void TelnetLink::Receive(std::string_view bytes) {
  if (!failed_ && !bytes.empty()) {
    telnet_recv(telnet_.get(), bytes.data(), bytes.size());
  }
}

void TelnetLink::Send(std::string_view bytes) {
  if (!failed_ && !bytes.empty()) {
    telnet_send(telnet_.get(), bytes.data(), bytes.size());
  }
}

std::string TelnetLink::TakeTyped() { return std::exchange(typed_, {}); }

std::string TelnetLink::TakeOutput() { return std::exchange(output_, {}); }

std::optional<TelnetWindow> TelnetLink::TakeWindow() { return std::exchange(window_, {}); }

void TelnetLink::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetLink*>(self)->Handle(*event);
}

void TelnetLink::Handle(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      if (!failed_) {
        Typed({event.data.buffer, event.data.size});
      }
      break;
    case TELNET_EV_SEND:
      if (!failed_) {
        output_.append(event.data.buffer, event.data.size);
        failed_ = output_.size() > kMaxPendingOutput;
      }
      break;
    case TELNET_EV_WILL:
      // Asked once: a terminal that cycles through its names on every request would
      // otherwise keep us asking.
      if (event.neg.telopt == TELNET_TELOPT_TTYPE && !typeAsked_) {
        typeAsked_ = true;
        telnet_ttype_send(telnet_.get());
      }
      break;
    case TELNET_EV_SUBNEGOTIATION:
      // NAWS: width and height, 16 bits each, high byte first (IAC undoubled by libtelnet).
      if (event.sub.telopt == TELNET_TELOPT_NAWS && event.sub.size == 4) {
        const auto byte = [&](int i) { return static_cast<unsigned char>(event.sub.buffer[i]); };
        window_ = TelnetWindow{byte(0) << 8 | byte(1), byte(2) << 8 | byte(3)};
      }
      break;
    case TELNET_EV_TTYPE:
      if (event.ttype.cmd == TELNET_TTYPE_IS && !terminalType_ && event.ttype.name != nullptr) {
        // An overlong name is kept empty rather than cut: cut, it could pass for another.
        const std::string_view name = event.ttype.name;
        terminalType_ = std::string(name.size() <= kMaxTypeLength ? name : std::string_view());
      }
      break;
    case TELNET_EV_WARNING:
      // libtelnet goes on after an overlong subnegotiation by reading the rest of it as typed
      // data, and after a stray byte inside one; a peer that sends either is not a terminal.
    case TELNET_EV_ERROR:
      failed_ = true;
      break;
    default:
      break;
  }
}

void TelnetLink::Typed(std::string_view bytes) {
  for (const char c : bytes) {
    if (afterCr_ && (c == '\0' || c == '\n')) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    typed_ += c;
  }
}

}  // namespace velmora
