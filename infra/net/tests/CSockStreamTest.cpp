/*
 * Runs plain TCP streams and listeners against each other over loopback, with socket pairs where
 * no network is needed. A listener opens on port 0, its real port is read back, and a client
 * connects there; Accept then fills a stream that the test drives by hand. The tests fix the
 * meaning of the results: Recv gives 0 for "nothing yet" and -1 for the peer's end, and a failed
 * call leaves no descriptor behind.
 */
#include <poll.h>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "infra/base/PrintLog.h"
#include "infra/net/CSockAcceptor.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockAddrIPv6.h"
#include "infra/net/CSockAddrStorage.h"
#include "infra/net/CSockStream.h"
#include "infra/net/WinsockCompat.h"

using namespace General::NetFramework;

namespace {

class CSockStreamTest : public ::testing::Test {
  protected:
    void SetUp() override { General::Infra::setPrintLogLevel(0); }
};

int portOf(const CSock& sock) {
    CSockAddrStorage bound;
    // The listeners bind to port 0, which lets the system choose a free port, so the real number
    // has to be asked for. A failed query gives 0.
    return sock.GetLocalAddr(&bound) == 0 ? bound.GetPort() : 0;
}

}  // namespace

TEST_F(CSockStreamTest, AcceptWithoutPendingConnectionFailsQuietly) {
    CSockAcceptor listener;
    CSockAddrIPv4 local("127.0.0.1", 0);
    ASSERT_EQ(listener.Open(&local), 0);
    CSockStream into;
    // An opened listener does not block, so Accept returns at once with an error that means "try
    // again", and the target stream stays empty.
    EXPECT_EQ(listener.Accept(&into), -1);
    EXPECT_TRUE(netIsSoftError(netGetLastError()));
    EXPECT_EQ(into.GetHandle(), -1);
}

TEST_F(CSockStreamTest, NonBlockingConnectSendRecvAndPeerClose) {
    CSockAcceptor listener;
    CSockAddrIPv4 local("127.0.0.1", 0);
    ASSERT_EQ(listener.Open(&local), 0);
    CSockAddrIPv4 remote("127.0.0.1", portOf(listener));
    CSockStream client;
    ASSERT_EQ(client.Connect(&remote), 0);  // in progress or done: both are 0
    pollfd wait{client.GetHandle(), POLLOUT, 0};
    // Writability means that the connect attempt has ended, well or badly, so GetConnectStatus has
    // to tell which.
    ASSERT_EQ(::poll(&wait, 1, 2000), 1);
    EXPECT_EQ(client.GetConnectStatus(), 0);

    // Blocking mode makes the next Accept wait for the client instead of failing softly.
    listener.SetBlockOpt(true);
    CSockStream server;
    CSockAddrStorage peer;
    ASSERT_EQ(listener.Accept(&server, &peer), 0);
    char text[64];
    EXPECT_STREQ(peer.GetIpString(text, sizeof(text)), "127.0.0.1");

    char buffer[16];
    EXPECT_EQ(server.Recv(buffer, sizeof(buffer)), 0);  // nothing yet: repeat later
    ASSERT_EQ(client.Send("abc", 3), 3);
    // The data may not have arrived yet, so Recv is repeated until one call takes all three bytes.
    ASSERT_TRUE(NetTest::waitFor([&] { return server.Recv(buffer, sizeof(buffer)) == 3; }));
    EXPECT_EQ(client.Send(nullptr, 3), -1);
    EXPECT_EQ(client.Recv(buffer, 0), -1);

    ASSERT_EQ(client.Close(), 0);
    EXPECT_EQ(client.Close(), -1);
    // Kept outside the lambda so that the outcome that ended the waiting can be checked. An
    // orderly close by the peer is reported as -1 with NET_ECONNRESET, because 0 already means
    // that nothing has arrived.
    int result = 0;
    ASSERT_TRUE(NetTest::waitFor([&] {
        result = server.Recv(buffer, sizeof(buffer));
        return result != 0;
    }));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(netGetLastError(), NET_ECONNRESET);
}

TEST_F(CSockStreamTest, ConnectToAClosedPortFailsAndHoldsNoDescriptor) {
    CSockAcceptor probe;
    CSockAddrIPv4 local("127.0.0.1", 0);
    ASSERT_EQ(probe.Open(&local), 0);
    int port = portOf(probe);
    // Opening and closing a listener yields a port that was free a moment ago and on which nothing
    // listens now.
    probe.Close();
    CSockStream client;
    CSockAddrIPv4 remote("127.0.0.1", port);
    EXPECT_EQ(client.synConnect(&remote, nullptr, 1000), -1);
    EXPECT_EQ(client.GetHandle(), -1);
    // The two addresses given to Connect must be of the same family; IPv4 with IPv6 is refused.
    CSockAddrIPv6 wrongFamily("::1", port);
    EXPECT_EQ(client.Connect(&remote, &wrongFamily), -1);
}

TEST_F(CSockStreamTest, DualStackListenerSeesIPv4ClientsAsMappedAddresses) {
    CSockAcceptor listener;
    CSockAddrIPv6 any("::", 0);
    // A machine without IPv6 cannot open this listener, so the test is skipped there rather than
    // failed.
    if (listener.Open(&any, 0) != 0) {
        GTEST_SKIP() << "no IPv6 on this machine";
    }
    int client = NetTest::connectLoopback(portOf(listener));
    ASSERT_GE(client, 0);
    listener.SetBlockOpt(true);
    CSockStream server;
    CSockAddrStorage peer;
    ASSERT_EQ(listener.Accept(&server, &peer), 0);
    char text[64];
    EXPECT_STREQ(peer.GetIpString(text, sizeof(text)), "::ffff:127.0.0.1");
    EXPECT_EQ(peer.GetFamily(), CSockAddrStorage::kFamilyIPv6);
    ::close(client);
}

TEST_F(CSockStreamTest, DetachHandsTheDescriptorOverAndAttachAdoptsIt) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    CSockStream first;
    ASSERT_EQ(first.Attach(fds[0]), 0);
    // Detach gives up the descriptor without closing it. The byte sent through the second stream
    // and read at the other end proves that the connection survived the change of owner.
    int fd = first.Detach();
    EXPECT_EQ(fd, fds[0]);
    EXPECT_EQ(first.GetHandle(), -1);
    CSockStream second;
    ASSERT_EQ(second.Attach(fd), 0);
    EXPECT_EQ(second.GetHandle(), fd);
    EXPECT_EQ(second.Send("z", 1), 1);
    char byte = 0;
    EXPECT_EQ(::recv(fds[1], &byte, 1, 0), 1);
    ::close(fds[1]);
}
