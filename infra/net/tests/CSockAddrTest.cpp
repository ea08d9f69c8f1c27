/*
 * Checks the conversion between address text, the socket address structures and the three address
 * classes. inet_ntop_b is compared with literals parsed by the system's inet_pton, so its output
 * is judged against an independent reader. The class tests then set addresses from text or raw
 * structures and read them back through GetAddr, GetPort and GetIpString. Much of it pins down
 * where the classes differ: the treatment of null text, of IPv4-mapped literals and of port 0.
 */
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "infra/base/PrintLog.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockAddrIPv6.h"
#include "infra/net/CSockAddrStorage.h"
#include "infra/net/InetNtop.h"
#include "infra/net/WinsockCompat.h"

using namespace General::NetFramework;

namespace {

struct NtopCase {
    const char* literal;
    const char* expected;
};

// Parses with the system function and formats with inet_ntop_b. A null result becomes a visible
// text, because building a std::string from a null pointer is undefined. The check inside is an
// EXPECT, since an ASSERT cannot be used in a function that returns a value.
std::string ntop6(const char* literal) {
    in6_addr address{};
    EXPECT_EQ(inet_pton(AF_INET6, literal, &address), 1) << literal;
    char buffer[64];
    const char* text = inet_ntop_b(NET_AF_INET6, address.s6_addr, buffer, sizeof(buffer));
    return text ? text : "(null)";
}

}  // namespace

TEST(InetNtopTest, CompressesTheFirstLongestZeroRun) {
    // The first case has two zero runs of equal length, groups 3-4 and 6-7, and the earlier one
    // becomes "::". The case starting with 1:0:2 shows that a single zero group is written out,
    // and the last one that hex digits come out in lower case.
    const NtopCase cases[] = {
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"::ffff:1.2.3.4", "::ffff:1.2.3.4"},
        {"::1.2.3.4", "::1.2.3.4"},
        {"::1", "::1"},
        {"::", "::"},
        {"fe80::1", "fe80::1"},
        {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},
        {"1:2:3:4:5:6:0:0", "1:2:3:4:5:6::"},
        {"2001:DB8:ABCD::12", "2001:db8:abcd::12"},
    };
    for (const NtopCase& c : cases) {
        EXPECT_EQ(ntop6(c.literal), c.expected) << c.literal;
    }
}

TEST(InetNtopTest, IPv4TextAndBufferLimits) {
    const unsigned char four[4] = {192, 168, 10, 200};
    char buffer[16];
    ASSERT_NE(inet_ntop_b(NET_AF_INET, four, buffer, sizeof(buffer)), nullptr);
    EXPECT_STREQ(buffer, "192.168.10.200");
    // "192.168.10.200" is 14 characters: 15 bytes fit, 14 do not.
    EXPECT_NE(inet_ntop_b(NET_AF_INET, four, buffer, 15), nullptr);
    // The terminator counts towards the size, and a text that does not fit gives null instead of a
    // shortened address.
    EXPECT_EQ(inet_ntop_b(NET_AF_INET, four, buffer, 14), nullptr);
    EXPECT_EQ(inet_ntop_b(10, four, buffer, sizeof(buffer)), nullptr);  // the native IPv6 code is not ours
    EXPECT_EQ(inet_ntop_b(7, four, buffer, sizeof(buffer)), nullptr);
}

TEST(CSockAddrIPv4Test, TextForms) {
    General::Infra::setPrintLogLevel(0);
    CSockAddrIPv4 any;
    // Missing text is no error for IPv4: the address read back below is INADDR_ANY. CSockAddrIPv6
    // answers null with -1 instead.
    EXPECT_EQ(any.SetIp(nullptr), 0);
    EXPECT_EQ(any.SetIp(""), 0);
    sockaddr_in raw{};
    any.GetAddr(&raw);
    EXPECT_EQ(raw.sin_family, AF_INET);
    EXPECT_EQ(raw.sin_addr.s_addr, htonl(INADDR_ANY));

    // An IPv4-mapped literal is reduced to the IPv4 address inside it, whereas CSockAddrStorage
    // keeps the same form as IPv6.
    CSockAddrIPv4 mapped("::ffff:10.1.2.3", 80);
    mapped.GetAddr(&raw);
    char text[32];
    EXPECT_STREQ(inet_ntop(AF_INET, &raw.sin_addr, text, sizeof(text)), "10.1.2.3");
    EXPECT_EQ(mapped.GetPort(), 80);

    CSockAddrIPv4 six;
    // This literal holds no IPv4 address, so it is refused. The object remains usable, as the next
    // call shows.
    EXPECT_EQ(six.SetIp("::1"), -1);
    EXPECT_EQ(six.SetIpPort("127.0.0.1", 8080), 0);
    EXPECT_EQ(six.GetPort(), 8080);
    EXPECT_EQ(six.GetAddrLen(), 16);
}

TEST(CSockAddrIPv4Test, OnlyBroadcastWithPortZeroIsInvalid) {
    General::Infra::setPrintLogLevel(0);
    // The wildcard with port 0 counts as valid, so neither a zero address nor a zero port is
    // enough to make an IPv4 address invalid.
    EXPECT_TRUE(CSockAddrIPv4("0.0.0.0", 0).IsValid());
    EXPECT_FALSE(CSockAddrIPv4("255.255.255.255", 0).IsValid());
    EXPECT_TRUE(CSockAddrIPv4("255.255.255.255", 1).IsValid());
}

TEST(CSockAddrIPv6Test, LiteralsAndValidity) {
    General::Infra::setPrintLogLevel(0);
    CSockAddrIPv6 loopback("::1", 443);
    EXPECT_TRUE(loopback.IsValid());
    EXPECT_EQ(loopback.GetPort(), 443);
    EXPECT_EQ(loopback.GetAddrLen(), 28);
    // Unlike IPv4, IPv6 needs both a specified address and a port other than 0; each of these two
    // lines breaks one of the conditions.
    EXPECT_FALSE(CSockAddrIPv6("::", 443).IsValid());
    EXPECT_FALSE(CSockAddrIPv6("::1", 0).IsValid());
    CSockAddrIPv6 none;
    EXPECT_EQ(none.SetIp(nullptr), -1);
    sockaddr_in6 raw{};
    // The structure is a sockaddr_in6 but its family field says IPv4. SetAddr goes by the field
    // and refuses it, just as it refuses null.
    raw.sin6_family = AF_INET;
    EXPECT_EQ(none.SetAddr(&raw), -1);
    EXPECT_EQ(none.SetAddr(nullptr), -1);
}

TEST(CSockAddrIPv6Test, LinkLocalTakesTheScopeOfTheAdapterHoldingIt) {
    General::Infra::setPrintLogLevel(0);
    // The results of getIFScopeID differ by cause: 0 when no adapter holds the address, -1 when
    // there is no text.
    CSockAddrIPv6 probe;
    // Without an adapter holding the address the literal's own scope stays.
    EXPECT_EQ(probe.getIFScopeID("fe80::dead:beef:1234:5678"), 0);
    CSockAddrIPv6 linkLocal("FE80::dead:beef:1234:5678", 1);
    sockaddr_in6 raw{};
    linkLocal.GetAddr(&raw);
    EXPECT_EQ(raw.sin6_scope_id, 0u);
    EXPECT_EQ(probe.getIFScopeID(nullptr), -1);
}

TEST(CSockAddrStorageTest, FamilyFollowsTheText) {
    General::Infra::setPrintLogLevel(0);
    CSockAddrStorage four("127.0.0.1", 80);
    EXPECT_TRUE(four.IsValid());
    EXPECT_EQ(four.GetFamily(), CSockAddrStorage::kFamilyIPv4);
    EXPECT_EQ(four.GetAddrLen(), 16);
    // sockaddr_storage has room for either family, so one buffer serves both the 16-byte and the
    // 28-byte address.
    sockaddr_storage raw{};
    ASSERT_NE(four.GetAddr(reinterpret_cast<sockaddr*>(&raw)), nullptr);
    EXPECT_EQ(raw.ss_family, AF_INET);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(&raw)->sin_port), 80);

    // The colon form decides the family here: the mapped address stays IPv6, with the longer
    // structure, although it stands for an IPv4 host.
    CSockAddrStorage mapped("::ffff:127.0.0.1", 80);
    EXPECT_EQ(mapped.GetFamily(), CSockAddrStorage::kFamilyIPv6);
    EXPECT_EQ(mapped.GetAddrLen(), 28);
    ASSERT_NE(mapped.GetAddr(reinterpret_cast<sockaddr*>(&raw)), nullptr);
    EXPECT_EQ(raw.ss_family, AF_INET6);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in6*>(&raw)->sin6_port), 80);

    char text[8];
    EXPECT_EQ(mapped.GetIpString(text, sizeof(text)), nullptr);  // 16 characters do not fit in 8
    char wide[64];
    EXPECT_STREQ(mapped.GetIpString(wide, sizeof(wide)), "::ffff:127.0.0.1");

    // Without a family there is no structure to hand out, so the length is 0 and GetAddr returns
    // null instead of filling the buffer.
    CSockAddrStorage unset;
    EXPECT_FALSE(unset.IsValid());
    EXPECT_EQ(unset.GetPort(), 0);
    EXPECT_EQ(unset.GetAddrLen(), 0);
    EXPECT_EQ(unset.GetAddr(reinterpret_cast<sockaddr*>(&raw)), nullptr);
}

TEST(CSockAddrStorageTest, SetAddrRoundTripsRawAddresses) {
    General::Infra::setPrintLogLevel(0);
    sockaddr_in six{};
    six.sin_family = AF_INET;
    // The raw port is in network byte order, and GetPort has to give 5000 back in host order.
    six.sin_port = htons(5000);
    inet_pton(AF_INET, "10.0.0.7", &six.sin_addr);
    CSockAddrStorage store;
    ASSERT_EQ(store.SetAddr(reinterpret_cast<sockaddr*>(&six)), 0);
    char text[64];
    EXPECT_STREQ(store.GetIpString(text, sizeof(text)), "10.0.0.7");
    EXPECT_EQ(store.GetPort(), 5000);
    // A family that is neither IPv4 nor IPv6 is refused.
    sockaddr unknown{};
    unknown.sa_family = AF_UNIX;
    EXPECT_EQ(store.SetAddr(&unknown), -1);
}
