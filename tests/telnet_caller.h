// A scripted telnet caller for the end-to-end tests: a connection on 127.0.0.1 (or a socket
// handed over), the server's commands taken out of what it sends, the terminal's answers a
// BBS terminal gives (BINARY, SGA, NAWS 80x25, a terminal type), keys typed with IAC doubled.
// What the server drew is kept as the bytes it sent, for the test to search.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class TelnetCaller {
 public:
  explicit TelnetCaller(int socket, std::string terminalType = "ansi-bbs")
      : socket_(socket), type_(std::move(terminalType)) {}
  ~TelnetCaller() {
    if (socket_ >= 0) {
      ::close(socket_);
    }
  }

  // To 127.0.0.1:PORT, from `from` (another loopback address) when given.
  static int Connect(int port, const char* from = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ((from != nullptr &&
                     (::inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
                      ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)) ||
                    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // Reads for up to `ms`; false once the server has closed the connection.
  bool Pump(int ms) {
    pollfd readable{socket_, POLLIN, 0};
    if (::poll(&readable, 1, ms) <= 0) {
      return open_;
    }
    char buffer[16384];
    const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
    if (got <= 0) {
      open_ = false;
      return false;
    }
    for (ssize_t i = 0; i < got; ++i) {
      Take(static_cast<unsigned char>(buffer[i]));
    }
    return true;
  }

  // Everything sent so far: until the server has been quiet for `ms`.
  void Drain(int ms) {
    for (std::size_t before = SIZE_MAX; before != shown_.size() + commands_.size();) {
      before = shown_.size() + commands_.size();
      Pump(ms);
    }
  }

  // Until `text` has been drawn (after `from`), the connection closes or the time is up.
  bool WaitFor(std::string_view text, std::chrono::milliseconds limit, std::size_t from = 0) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (shown_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= until || !Pump(50)) {
        return shown_.find(text, from) != std::string::npos;
      }
    }
    return true;
  }

  void Type(std::string_view bytes) {
    std::string wire;
    for (const char c : bytes) {
      wire += c;
      if (c == '\xff') {
        wire += c;
      }
    }
    Raw(wire);
  }

  // One key a write, `gap` apart, reading meanwhile; Return as telnet clients send it, CR NUL
  // and CR LF in turn.
  void TypeKeys(const std::vector<std::string>& keys, std::chrono::milliseconds gap) {
    int enter = 0;
    for (const std::string& key : keys) {
      Type(key == "\r" ? (enter++ % 2 == 0 ? std::string("\r\0", 2) : "\r\n") : key);
      for (const auto until = std::chrono::steady_clock::now() + gap;
           std::chrono::steady_clock::now() < until;) {
        Pump(10);
      }
    }
  }

  void Raw(std::string_view bytes) {
    (void)!::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  const std::string& shown() const { return shown_; }
  const std::string& commands() const { return commands_; }  // every IAC sequence received
  int socket() const { return socket_; }

 private:
  static constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                                 kSb = 250, kSe = 240;

  void Take(unsigned char c) {
    switch (state_) {
      case State::kData:
        if (c == kIac) {
          state_ = State::kIac;
          commands_ += static_cast<char>(c);
        } else {
          shown_ += static_cast<char>(c);
        }
        return;
      case State::kIac:
        if (c == kIac) {
          commands_.pop_back();
          shown_ += static_cast<char>(c);
          state_ = State::kData;
        } else {
          commands_ += static_cast<char>(c);
          command_ = c;
          state_ = c >= kWill && c <= kDont ? State::kOption
                   : c == kSb               ? State::kSub
                                            : State::kData;
        }
        return;
      case State::kOption:
        commands_ += static_cast<char>(c);
        Answer(command_, c);
        state_ = State::kData;
        return;
      case State::kSub:
        commands_ += static_cast<char>(c);
        sub_ += static_cast<char>(c);
        if (sub_.size() >= 2 && sub_[sub_.size() - 2] == '\xff' && sub_.back() == '\xf0') {
          if (sub_ == "\x18\x01\xff\xf0") {  // TTYPE SEND
            Raw(std::string("\xff\xfa\x18\x00", 4) + type_ + "\xff\xf0");
          }
          sub_.clear();
          state_ = State::kData;
        }
        return;
    }
  }

  // As a BBS terminal: yes to BINARY, SGA, ECHO from the server; NAWS and TTYPE offered.
  void Answer(unsigned char command, unsigned char option) {
    const std::string reply =
        command == kDo && (option == 0 || option == 3 || option == 31 || option == 24)
            ? std::string{'\xff', '\xfb', static_cast<char>(option)}
        : command == kWill && (option == 0 || option == 1 || option == 3)
            ? std::string{'\xff', '\xfd', static_cast<char>(option)}
        : command == kDo   ? std::string{'\xff', '\xfc', static_cast<char>(option)}
        : command == kWill ? std::string{'\xff', '\xfe', static_cast<char>(option)}
                           : std::string();
    Raw(reply);
    if (command == kDo && option == 31) {
      Raw(std::string("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 9));  // 80x25
    }
  }

  enum class State { kData, kIac, kOption, kSub };
  int socket_;
  std::string type_;
  bool open_ = true;
  State state_ = State::kData;
  unsigned char command_ = 0;
  std::string sub_;
  std::string shown_;
  std::string commands_;
};

}  // namespace velmora
