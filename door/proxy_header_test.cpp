// The PROXY header reader: what the balancer sends in both versions, headers arriving a byte at
// a time, exactly the header taken, and every kind of fault refused.
#include "door/proxy_header.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <string>

namespace velmora::door {
namespace {

// Headers built by Binary or written as text go through ReadProxyHeader, and Describe turns each
// verdict into one line that a table row can state. Accepted headers are also tried with client
// bytes behind them and cut at every shorter length; refused ones must give their exact reason.
// The explicit length here keeps the NUL inside the signature, where a plain C string would end.
const std::string kSignature("\r\n\r\n\0\r\nQUIT\n", 12);

// The length field is written high byte first and always matches `body`, so a body too short for
// its addresses is refused for that and does not merely ask for more. A 12-byte body gives 00 0C,
// one of 2049 bytes 08 01.
std::string Binary(int versionCommand, int familyTransport, const std::string& body) {
  return kSignature + char(versionCommand) + char(familyTransport) + char(body.size() >> 8) +
         char(body.size() & 0xff) + body;
}
// Two 4-byte addresses and two 2-byte ports; the length argument keeps the zero bytes.
const std::string kIpv4Body("\xc0\x00\x02\x07\x0a\x00\x00\x01\xc8\x32\x08\xae", 12);  // 51250, 2222
// Each address is padded with zeros to 16 bytes (4 + 11 + 1 and 15 + 1), and 4 bytes of ports make
// 36.
const std::string kIpv6Body = std::string("\x20\x01\x0d\xb8", 4) + std::string(11, '\0') + "\x05" +
                              std::string(15, '\0') + "\x01" + std::string("\x01\xbb\x08\xae", 4);

std::string Text(const sockaddr_storage& address) {
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  // An address that was never filled in shows as "-". The numeric flags keep name lookups out, so
  // port 443 prints as "443" and not as a service name.
  if (address.ss_family == AF_UNSPEC ||
      ::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host,
                    port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "-";
  }
  return std::string(host) + " " + port;
}

// What a verdict says, as one line to compare.
std::string Describe(const ProxyVerdict& verdict) {
  if (std::holds_alternative<ProxyNeedMore>(verdict)) {
    return "more";
  }
  if (const auto* invalid = std::get_if<ProxyInvalid>(&verdict)) {
    return "invalid: " + std::string(invalid->why);
  }
  // The other two alternatives have returned by now, so this get cannot throw.
  const auto& header = std::get<ProxyHeader>(verdict);
  return header.local ? "local" : "from " + Text(header.source) + " to " + Text(header.destination);
}

TEST(ProxyHeader, ReadsBothVersionsAndLeavesWhatFollows) {
  struct Case {
    std::string header;
    std::string read;
  };
  // The extension is a type byte, a two-byte length of 3 and "abc"; its literal is split because
  // a, b and c would otherwise be read as more digits of \x03. With it the header is 16 + 12 + 6 =
  // 34 bytes, all of which must be taken.
  const Case cases[] = {
      {Binary(0x21, 0x11, kIpv4Body), "from 192.0.2.7 51250 to 10.0.0.1 2222"},
      {Binary(0x21, 0x21, kIpv6Body), "from 2001:db8::5 443 to ::1 2222"},
      // Extensions after the addresses are skipped with them.
      {Binary(0x21, 0x11,
              kIpv4Body + std::string("\x04\x00\x03"
                                      "abc",
                                      6)),
       "from 192.0.2.7 51250 to 10.0.0.1 2222"},
      // A health check: LOCAL, with or without addresses, whatever its family.
      {Binary(0x20, 0x00, ""), "local"},
      {Binary(0x20, 0x11, kIpv4Body), "local"},
      {"PROXY TCP4 192.0.2.7 10.0.0.1 51250 2222\r\n", "from 192.0.2.7 51250 to 10.0.0.1 2222"},
      {"PROXY TCP6 2001:db8::5 ::1 443 2222\r\n", "from 2001:db8::5 443 to ::1 2222"},
      {"PROXY TCP6 ::ffff:192.0.2.7 ::1 0 65535\r\n", "from ::ffff:192.0.2.7 0 to ::1 65535"},
      {"PROXY UNKNOWN\r\n", "local"},
      {"PROXY UNKNOWN ff02::1 what ever\r\n", "local"},
  };
  for (const Case& c : cases) {
    // The headers hold control bytes and NULs, which PrintToString escapes for the failure
    // message.
    SCOPED_TRACE(testing::PrintToString(c.header));
    // The client's first bytes may already be there; they are not the header's.
    const ProxyVerdict verdict = ReadProxyHeader(c.header + "SSH-2.0-OpenSSH_9.2\r\n");
    EXPECT_EQ(Describe(verdict), c.read);
    // Stops the test here, as std::get below would throw on any other verdict.
    ASSERT_TRUE(std::holds_alternative<ProxyHeader>(verdict));
    // Counting even one byte of the SSH greeting would take it away from the front; the plain IPv4
    // header must give 28.
    EXPECT_EQ(std::get<ProxyHeader>(verdict).length, c.header.size());
    // Starts at nothing received and ends one byte short, so a text line with its CR but no LF
    // must still wait.
    for (std::size_t cut = 0; cut < c.header.size(); ++cut) {
      EXPECT_EQ(Describe(ReadProxyHeader(c.header.substr(0, cut))), "more") << cut;
    }
  }
}

TEST(ProxyHeader, RefusesWhatIsNotAWholeValidHeader) {
  struct Case {
    std::string bytes;
    std::string why;
  };
  // Each row reaches one check of the reader. 0x11 is version 1 and 0x22 command 2; 0x12 is a
  // datagram and 0x31 a Unix address. A body of kMaxProxyHeader - 15 makes the header one byte too
  // long. A sixth field stays in the fifth, "2222 9", and fails as a port; a doubled space leaves
  // an empty address. In the last row the CR LF begins at byte 107, just past the part searched.
  const Case cases[] = {
      {"SSH-2.0-OpenSSH_9.2\r\n", "no proxy header"},
      {"\r\n\r\n\r\n", "no proxy header"},
      {"proxy TCP4 192.0.2.7 10.0.0.1 1 2\r\n", "no proxy header"},
      {Binary(0x11, 0x11, kIpv4Body), "unknown proxy header version or command"},
      {Binary(0x22, 0x11, kIpv4Body), "unknown proxy header version or command"},
      {Binary(0x21, 0x11, kIpv4Body.substr(0, 11)), "proxy header too short for its addresses"},
      {Binary(0x21, 0x21, kIpv4Body), "proxy header too short for its addresses"},
      {Binary(0x21, 0x00, ""), "proxy header without a TCP client address"},
      {Binary(0x21, 0x12, kIpv4Body), "proxy header without a TCP client address"},
      {Binary(0x21, 0x31, std::string(216, 'x')), "proxy header without a TCP client address"},
      {Binary(0x21, 0x11, std::string(kMaxProxyHeader - 15, 'x')), "proxy header too long"},
      {"PROXY TCP4 192.0.2.7 10.0.0.1 51250\r\n", "proxy header line with too few fields"},
      {"PROXY TCP4 192.0.2.7 10.0.0.1 51250 2222 9\r\n", "malformed proxy header line"},
      {"PROXY TCP4 192.0.2.7  10.0.0.1 51250 2222\r\n", "malformed proxy header line"},
      {"PROXY TCP4 2001:db8::5 10.0.0.1 51250 2222\r\n", "malformed proxy header line"},
      {"PROXY TCP6 192.0.2.7 ::1 51250 2222\r\n", "malformed proxy header line"},
      {"PROXY TCP4 192.0.2.256 10.0.0.1 51250 2222\r\n", "malformed proxy header line"},
      {"PROXY TCP4 192.0.2.7 10.0.0.1 65536 2222\r\n", "malformed proxy header line"},
      {"PROXY TCP4 192.0.2.7 10.0.0.1 0123 2222\r\n", "malformed proxy header line"},
      {"PROXY TCP4 192.0.2.7 10.0.0.1 +1 2222\r\n", "malformed proxy header line"},
      {"PROXY UDP4 192.0.2.7 10.0.0.1 51250 2222\r\n", "malformed proxy header line"},
      {"PROXY TCP4 192.0.2.7 10.0.0.1 51250 2222\n" + std::string(80, 'x'),
       "proxy header line too long"},
      {"PROXY " + std::string(101, 'x') + "\r\n", "proxy header line too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    // The whole reason is compared, so a row refused by a different check fails too.
    EXPECT_EQ(Describe(ReadProxyHeader(c.bytes)), "invalid: " + c.why);
  }
  // A line waits for its CR LF up to 107 bytes, which is still a line.
  const std::string longest = "PROXY UNKNOWN " + std::string(91, 'x') + "\r\n";
  // 14 + 91 + 2 = 107; checked first, so that a slip in the padding does not quietly move the test
  // off the limit.
  ASSERT_EQ(longest.size(), 107u);
  EXPECT_EQ(Describe(ReadProxyHeader(longest)), "local");
}

}  // namespace
}  // namespace velmora::door
