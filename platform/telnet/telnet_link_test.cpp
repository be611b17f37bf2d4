// The telnet link: our offers, the peer's answers, Return in both forms, IAC both ways, NAWS,
// TTYPE, and what a hostile peer can do to it.
#include "platform/telnet/telnet_link.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using namespace std::string_literals;

constexpr char kIac = '\xff';

// The peer's bytes delivered whole and one at a time: sockets split anywhere.
std::string TypedWhole(std::string_view bytes) {
  TelnetLink link;
  link.Receive(bytes);
  return link.TakeTyped();
}
std::string TypedSplit(std::string_view bytes) {
  TelnetLink link;
  std::string typed;
  for (const char c : bytes) {
    link.Receive({&c, 1});
    typed += link.TakeTyped();
  }
  return typed;
}

TEST(TelnetLink, OffersBinarySgaEchoNawsAndTtype) {
  TelnetLink link;
  link.Offer();
  EXPECT_EQ(link.TakeOutput(),
            "\xff\xfb\x00\xff\xfd\x00"     // WILL BINARY, DO BINARY
            "\xff\xfb\x03\xff\xfd\x03"     // WILL SGA, DO SGA
            "\xff\xfb\x01"                 // WILL ECHO
            "\xff\xfd\x1f\xff\xfd\x18"s);  // DO NAWS, DO TTYPE
}

TEST(TelnetLink, AnswersThePeerOncePerOptionAndRefusesTheRest) {
  struct Case {
    std::string peer;
    std::string reply;
  };
  const Case cases[] = {
      {"\xff\xfd\x00\xff\xfb\x00\xff\xfd\x03\xff\xfd\x01"s, ""},  // agrees to our offers
      {"\xff\xfb\x01"s, "\xff\xfe\x01"s},                         // WILL ECHO: DONT
      {"\xff\xfd\x22"s, "\xff\xfc\x22"s},                         // DO LINEMODE: WONT
      {"\xff\xfb\x27"s, "\xff\xfe\x27"s},                         // WILL NEW-ENVIRON: DONT
      {"\xff\xfc\x1f"s, ""},                                      // WONT NAWS: no size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.peer));
    TelnetLink link;
    link.Offer();
    link.TakeOutput();
    link.Receive(c.peer);
    EXPECT_EQ(link.TakeOutput(), c.reply);
    EXPECT_FALSE(link.failed());
  }
}

TEST(TelnetLink, ReturnAsCrNulOrCrLfIsOneCrAndIacIsUndoubled) {
  struct Case {
    std::string peer;
    std::string typed;
  };
  const Case cases[] = {
      {"join\r\0"s, "join\r"},
      {"join\r\n", "join\r"},
      {"\r", "\r"},
      {"\r\r\0\r\n"s, "\r\r\r"},
      {"\n", "\n"},          // a lone LF is Ctrl-J, as on a terminal
      {"\r\0\0"s, "\r\0"s},  // only the NUL right after CR goes
      {"a\xff\xff"
       "b"s,
       "a\xff"
       "b"s},                                  // data byte FF
      {"\xdb\xb0\x1b[A"s, "\xdb\xb0\x1b[A"s},  // CP437 and keys pass untouched
      {"x\xff\xf1y"s, "xy"},                   // NOP between bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.peer));
    EXPECT_EQ(TypedWhole(c.peer), c.typed);
    EXPECT_EQ(TypedSplit(c.peer), c.typed);
  }
}

TEST(TelnetLink, SentBytesHaveIacDoubled) {
  TelnetLink link;
  link.Send("\x1b[1;1H\xff\xdb\xff"s);
  EXPECT_EQ(link.TakeOutput(), "\x1b[1;1H\xff\xff\xdb\xff\xff"s);
}

TEST(TelnetLink, WindowSizesFromNaws) {
  struct Case {
    std::string peer;
    std::optional<TelnetWindow> window;
  };
  const Case cases[] = {
      {"\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"s, TelnetWindow{80, 25}},
      {"\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s, TelnetWindow{80, 24}},
      {"\xff\xfa\x1f\x00\xff\xff\x00\xff\xff\xff\xf0"s, TelnetWindow{255, 255}},  // IAC doubled
      {"\xff\xfa\x1f\xff\xff\xff\xff\xff\xff\xff\xff\xff\xf0"s, TelnetWindow{65535, 65535}},
      {"\xff\xfa\x1f\x00\x50\x00\xff\xf0"s, std::nullopt},  // three bytes: no size
      {"\xff\xfa\x1f\x00\x50\x00\x19\x00\xff\xf0"s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.peer));
    TelnetLink link;
    link.Receive(c.peer);
    EXPECT_EQ(link.TakeWindow(), c.window);
    EXPECT_EQ(link.TakeWindow(), std::nullopt);
  }
  TelnetLink link;  // a change is reported again, with what came before the change
  link.Receive(
      "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
      "ab"s);
  EXPECT_EQ(link.TakeWindow(), (TelnetWindow{80, 24}));
  link.Receive("\xff\xfa\x1f\x00\x84\x00\x32\xff\xf0"s);
  EXPECT_EQ(link.TakeWindow(), (TelnetWindow{132, 50}));
  EXPECT_EQ(link.TakeTyped(), "ab");
}

TEST(TelnetLink, AsksForTheTerminalTypeOnceAndKeepsTheFirst) {
  TelnetLink link;
  link.Offer();
  link.TakeOutput();
  link.Receive("\xff\xfb\x18"s);                              // WILL TTYPE
  EXPECT_EQ(link.TakeOutput(), "\xff\xfa\x18\x01\xff\xf0"s);  // SB TTYPE SEND
  link.Receive("\xff\xfa\x18\x00syncterm\xff\xf0"s);
  link.Receive("\xff\xfc\x18\xff\xfb\x18"s);  // WONT, WILL again
  link.Receive("\xff\xfa\x18\x00xterm\xff\xf0"s);
  EXPECT_EQ(link.terminalType(), "syncterm");
  EXPECT_EQ(link.TakeOutput().find("\xff\xfa\x18\x01"s), std::string::npos);
}

TEST(TelnetLink, HostilePeersAreBounded) {
  {  // a terminal type longer than 64 bytes is an empty one, not its first 64
    for (const std::size_t length : {std::size_t{64}, std::size_t{65}, std::size_t{3000}}) {
      TelnetLink link;
      link.Receive("\xff\xfa\x18\x00"s + std::string(length, 'x') + "\xff\xf0"s);
      EXPECT_EQ(link.terminalType(), length <= 64 ? std::string(length, 'x') : "");
    }
  }
  {  // a subnegotiation that never ends fails the link instead of growing a buffer
    TelnetLink link;
    link.Receive("\xff\xfa\x18\x00"s);
    const std::string chunk(64 * 1024, 'x');
    for (int i = 0; i < 64 && !link.failed(); ++i) {
      link.Receive(chunk);
    }
    EXPECT_TRUE(link.failed());
    EXPECT_TRUE(link.TakeTyped().empty());
  }
  {  // a flood of requests: one reply each, failing once the peer leaves them unread
    TelnetLink link;
    std::string flood;
    for (int i = 0; i < 1000; ++i) {
      flood += "\xff\xfd\x63\xff\xfe\x63"s;  // DO 99, DONT 99
    }
    link.Receive(flood);
    EXPECT_FALSE(link.failed());
    EXPECT_LE(link.pendingOutput(), flood.size());
    for (int i = 0; i < 200 && !link.failed(); ++i) {
      link.Receive(flood);
    }
    EXPECT_TRUE(link.failed());
    EXPECT_LE(link.pendingOutput(), TelnetLink::kMaxPendingOutput + 16);
  }
}

}  // namespace
}  // namespace velmora
