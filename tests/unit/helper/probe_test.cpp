// The probe kinds and the numeric socket addresses a net probe accepts.

#include "helper/probe.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

namespace helper = tidewell_vsthost::helper;

// The match covers the whole word exactly. A capital, a trailing space, a missing last letter and
// an added one each turn a known kind into nullopt, and so does the empty string.
TEST(ProbeKindOf, KnowsExactlyThreeWords) {
  EXPECT_EQ(helper::probe_kind_of("net"), helper::ProbeKind::net);
  EXPECT_EQ(helper::probe_kind_of("write"), helper::ProbeKind::write);
  EXPECT_EQ(helper::probe_kind_of("read"), helper::ProbeKind::read);
  for (const char* word : {"", "copy", "Net", "READ", "net ", "writ", "reads"}) {
    EXPECT_EQ(helper::probe_kind_of(word), std::nullopt) << word;
  }
}

TEST(SocketAddressOf, TakesOnlyNumericAddressesWithAPort) {
  struct Case {
    const char* text;
    int family;  // 0: refused
    const char* address;
    // In host byte order; the check below converts the parsed port before comparing.
    int port;
  };
  // The port is limited by its value and not by its digit count: 00443 reads as 443 and a
  // zero-padded 65535 passes, while 65536 is refused. Brackets go with IPv6 only, so a bracketed
  // IPv4 address fails, as does ::1:80, which without brackets could be an address by itself.
  const Case cases[] = {
      {"127.0.0.1:80", AF_INET, "127.0.0.1", 80},
      {"127.0.0.1:0", AF_INET, "127.0.0.1", 0},
      {"127.0.0.1:65535", AF_INET, "127.0.0.1", 65535},
      {"10.1.2.3:00443", AF_INET, "10.1.2.3", 443},
      {"127.0.0.1:0000000065535", AF_INET, "127.0.0.1", 65535},
      {"[::1]:8080", AF_INET6, "::1", 8080},
      {"[2001:db8::17]:1", AF_INET6, "2001:db8::17", 1},
      {"[::ffff:127.0.0.1]:9", AF_INET6, "::ffff:127.0.0.1", 9},
      {"localhost:80", 0, nullptr, 0},
      {"example.com:443", 0, nullptr, 0},
      {"127.0.0.1", 0, nullptr, 0},
      {"127.0.0.1:", 0, nullptr, 0},
      {"127.0.0.1:65536", 0, nullptr, 0},
      {"127.0.0.1:999999", 0, nullptr, 0},
      {"127.0.0.1:+80", 0, nullptr, 0},
      {"127.0.0.1:-1", 0, nullptr, 0},
      {"127.0.0.1: 80", 0, nullptr, 0},
      {"127.0.0.1:80 ", 0, nullptr, 0},
      {" 127.0.0.1:80", 0, nullptr, 0},
      {"127.1:80", 0, nullptr, 0},
      {"0x7f.0.0.1:80", 0, nullptr, 0},
      {"256.0.0.1:80", 0, nullptr, 0},
      {":80", 0, nullptr, 0},
      {"[::1]", 0, nullptr, 0},
      {"[::1]:", 0, nullptr, 0},
      {"[::1]80", 0, nullptr, 0},
      {"::1:80", 0, nullptr, 0},
      {"[127.0.0.1]:80", 0, nullptr, 0},
      {"[::1%lo]:80", 0, nullptr, 0},
      {"[localhost]:80", 0, nullptr, 0},
      {"[]:80", 0, nullptr, 0},
      {"", 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = helper::socket_address_of(c.text);
    // Refused rows carry a null address, so they must leave the loop before the string comparison
    // at its end.
    if (c.family == 0) {
      EXPECT_EQ(parsed.has_value(), false);
      continue;
    }
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->storage.ss_family, c.family);
    // The IPv6 text size also has room for any IPv4 address with its terminator.
    char text[INET6_ADDRSTRLEN] = {};
    if (c.family == AF_INET) {
      sockaddr_in v4;
      // Copying the bytes out gives a properly typed object without reading the storage through a
      // pointer of another type.
      std::memcpy(&v4, &parsed->storage, sizeof v4);
      // The length has to be that of the family's own structure, not of the larger storage around
      // it.
      EXPECT_EQ(parsed->length, sizeof v4);
      EXPECT_EQ(ntohs(v4.sin_port), c.port);
      ASSERT_NE(inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text), nullptr);
    } else {
      sockaddr_in6 v6;
      std::memcpy(&v6, &parsed->storage, sizeof v6);
      EXPECT_EQ(parsed->length, sizeof v6);
      EXPECT_EQ(ntohs(v6.sin6_port), c.port);
      ASSERT_NE(inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text), nullptr);
    }
    EXPECT_STREQ(text, c.address);
  }
}
