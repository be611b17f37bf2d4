// Waiting for PROXY headers on real sockets: the header taken in whatever pieces it comes and
// not a byte more, the waits that end without one, and a silent connection cut at its time.
#include "door/header_wait.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace velmora::door {
namespace {

constexpr std::string_view kFirstBytes = "SSH-2.0-OpenSSH_9.2\r\n";

struct Pair {
  int door = -1;
  int balancer = -1;
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    door = fds[0];
    balancer = fds[1];
  }
  ~Pair() {
    ::close(door);
    if (balancer >= 0) {
      ::close(balancer);
    }
  }
  std::string Rest() const {
    char buffer[256];
    const ssize_t got = ::recv(door, buffer, sizeof buffer, MSG_DONTWAIT);
    return got > 0 ? std::string(buffer, got) : "";
  }
};

// One poll round: every socket reported readable (those with nothing waiting read EAGAIN).
std::vector<HeaderResult> Round(HeaderWaits& waits, std::int64_t nowMs) {
  std::vector<pollfd> fds;
  waits.AppendPollFds(&fds);
  for (pollfd& fd : fds) {
    fd.revents = POLLIN;
  }
  return waits.Advance(fds, nowMs);
}

TEST(HeaderWaits, TakesTheHeaderInPiecesAndNotAByteMore) {
  const std::string v2 = std::string("\r\n\r\n\0\r\nQUIT\n\x21\x11\x00\x0c", 16) +
                         std::string("\x7f\x00\x05\x09\x7f\x00\x00\x01\x30\x39\x08\xae", 12);
  const std::string v1 = "PROXY TCP4 127.0.5.9 127.0.0.1 12345 2222\r\n";
  for (const std::string& header : {v2, v1}) {
    for (const std::size_t cut : {std::size_t{1}, std::size_t{13}, header.size() - 1}) {
      SCOPED_TRACE(testing::PrintToString(header) + " cut at " + std::to_string(cut));
      Pair pair;
      HeaderWaits waits;
      waits.Add(pair.door, 0);
      ASSERT_EQ(::write(pair.balancer, header.data(), cut), static_cast<ssize_t>(cut));
      EXPECT_TRUE(Round(waits, 10).empty());
      const std::string rest = header.substr(cut) + std::string(kFirstBytes);
      ASSERT_EQ(::write(pair.balancer, rest.data(), rest.size()),
                static_cast<ssize_t>(rest.size()));
      const auto decided = Round(waits, 20);
      ASSERT_EQ(decided.size(), 1u);
      ASSERT_TRUE(decided[0].header);
      EXPECT_EQ(decided[0].socket, pair.door);
      EXPECT_EQ(decided[0].header->source.ss_family, AF_INET);
      EXPECT_EQ(waits.size(), 0u);
      EXPECT_EQ(pair.Rest(), kFirstBytes);
    }
  }
}

TEST(HeaderWaits, EndsWithoutAHeader) {
  {
    Pair pair;
    HeaderWaits waits;
    waits.Add(pair.door, 0);
    ASSERT_EQ(::write(pair.balancer, kFirstBytes.data(), kFirstBytes.size()), 21);
    const auto decided = Round(waits, 1);
    ASSERT_EQ(decided.size(), 1u);
    EXPECT_FALSE(decided[0].header);
    EXPECT_EQ(decided[0].why, "no proxy header");
  }
  {
    Pair pair;
    HeaderWaits waits;
    waits.Add(pair.door, 0);
    ASSERT_EQ(::write(pair.balancer, "PROXY TCP4", 10), 10);
    ::close(pair.balancer);
    pair.balancer = -1;
    EXPECT_TRUE(Round(waits, 1).empty());  // the piece is taken first, then the end is seen
    const auto decided = Round(waits, 2);
    ASSERT_EQ(decided.size(), 1u);
    EXPECT_EQ(decided[0].why, "closed before the proxy header");
  }
  {
    Pair silent;
    Pair later;
    HeaderWaits waits;
    waits.Add(silent.door, 0);
    waits.Add(later.door, 1000);
    EXPECT_TRUE(Round(waits, kHeaderWaitMs - 1).empty());
    const auto decided = Round(waits, kHeaderWaitMs);
    ASSERT_EQ(decided.size(), 1u);
    EXPECT_EQ(decided[0].socket, silent.door);
    EXPECT_EQ(decided[0].why, "no proxy header in time");
    EXPECT_EQ(waits.size(), 1u);
  }
}

// The listener accepts between the poll and the round that reads it: a wait added then has no
// entry in the poll's list, so it is not read (its header stays on the socket) until the next.
TEST(HeaderWaits, AWaitAddedAfterThePollWaitsForTheNextRound) {
  const std::string v1 = "PROXY TCP4 127.0.5.9 127.0.0.1 12345 2222\r\n";
  Pair polled;
  Pair accepted;
  HeaderWaits waits;
  waits.Add(polled.door, 0);
  std::vector<pollfd> fds;
  waits.AppendPollFds(&fds);
  fds[0].revents = POLLIN;
  waits.Add(accepted.door, 0);
  for (const Pair* pair : {&polled, &accepted}) {
    ASSERT_EQ(::write(pair->balancer, v1.data(), v1.size()), static_cast<ssize_t>(v1.size()));
  }
  auto decided = waits.Advance(fds, 10);
  ASSERT_EQ(decided.size(), 1u);
  EXPECT_EQ(decided[0].socket, polled.door);
  EXPECT_EQ(waits.size(), 1u);
  decided = Round(waits, 20);
  ASSERT_EQ(decided.size(), 1u);
  EXPECT_EQ(decided[0].socket, accepted.door);
  EXPECT_TRUE(decided[0].header);
}

}  // namespace
}  // namespace velmora::door
