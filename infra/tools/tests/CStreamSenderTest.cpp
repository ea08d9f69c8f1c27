/*
 * Checks how a stream sender divides data between what its stream accepts at once and what it
 * keeps for later, over real loopback connections. Kept bytes leave when the reactor finds the
 * socket writable and calls the owner, which flushes the sender; the test reads them from the raw
 * client descriptor. A clock moved by hand controls the bandwidth budget. Senders live on the
 * test's stack, so an owner must be detached from its sender before the test ends.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolsTestSupport.h"
#include "infra/net/BTree.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CNetThread.h"
#include "infra/net/CSockAcceptor.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockStream.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/EventBits.h"
#include "infra/net/SEvent.h"
#include "infra/net/tests/NetTestSupport.h"
#include "infra/tools/CBandwidthLimitedStream.h"
#include "infra/tools/CStreamSender.h"

using namespace General::NetFramework;
using NetTest::waitFor;
using ToolsTest::LogCapture;

namespace {

// The bandwidth tests see time pass only when they add to this; SetUp puts it back to 5000.
std::atomic<uint64_t> g_now{5000};

uint64_t testClock() {
    return g_now.load();
}

// Owns a sender's stream: drains the sender when the socket is writable, and records messages.
class SenderOwner : public CNetHandler {
  public:
    // Called on a reactor thread while the test may set or clear the sender, hence the atomic
    // pointer. Without a sender it does nothing and reports success.
    int handle_output(int) override {
        CStreamSender* sender = m_sender.load();
        if (sender != nullptr && sender->Flush() < 0) {
            return -1;
        }
        return 0;
    }
    int handle_message(int, int type, int) override {
        m_lastMessage = type;
        return 0;
    }
    int handle_close(CNetHandler*) override {
        m_closed = true;
        return 0;
    }
    std::atomic<CStreamSender*> m_sender{nullptr};
    std::atomic<int> m_lastMessage{0};
    std::atomic<bool> m_closed{false};
};

// A connected loopback pair: server side as a stream object, client side as a raw descriptor.
struct Connection {
    Connection() {
        // Port 0 lets the system pick a free port, which is read back for the client to connect
        // to.
        CSockAddrIPv4 local("127.0.0.1", 0);
        EXPECT_EQ(listener.Open(&local), 0);
        CSockAddrIPv4 bound;
        listener.GetLocalAddr(&bound);
        client = NetTest::connectLoopback(bound.GetPort());
        // The client's connection may still be on its way, so the accept is made to wait for it.
        listener.SetBlockOpt(true);
        EXPECT_EQ(listener.Accept(&server), 0);
    }
    ~Connection() {
        // A test that closes the client itself sets it to -1, which keeps a reused descriptor
        // number from being closed here.
        if (client >= 0) {
            ::close(client);
        }
    }
    CSockAcceptor listener;
    CSockStream server;
    int client = -1;
};

class StreamSenderTest : public NetTest::ReactorTest {
  protected:
    void SetUp() override {
        NetTest::ReactorTest::SetUp();
        General::Infra::setPrintLogLevel(3);
        g_now = 5000;
    }
    // The sender is cleared first so that a late writable event finds nothing to flush. Waiting
    // for the close callback then lets the caller delete the owner.
    void finish(SenderOwner& owner, CSock& stream) {
        owner.m_sender = nullptr;
        owner.RemoveSock(&stream);
        owner.Close();
        ASSERT_TRUE(waitFor([&] { return owner.m_closed.load(); }));
    }
    // The registered interest of a descriptor in pool 0, 0 when it is not registered.
    static unsigned registeredMask(int fd) {
        auto* record = static_cast<SEvent*>(CNetThread::GetPool(0)->GetSockMap().Find(fd));
        if (record == nullptr) {
            return 0;
        }
        unsigned mask = record->eventMask();
        // The look-up returns the record with its lock held, so it must be left once the mask is
        // copied.
        record->lock.leave();
        return mask;
    }
};

// Letters repeat every 26, and start continues the sequence: length 3 from 25 gives "zab".
// Consecutive blocks therefore join into one long pattern, and lost or swapped bytes show up.
std::string pattern(size_t length, size_t start) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>('a' + (start + i) % 26);
    }
    return text;
}

}  // namespace

// Two chunks hold 65536 bytes together, so 70000 can never fit. Null data and a missing stream
// fail too, and none of these calls leaves anything kept.
TEST_F(StreamSenderTest, APutLargerThanTheChunksFails) {
    Connection connection;
    CStreamSender sender(nullptr, &connection.server, CStreamSender::kTcp, 2);
    LogCapture log;
    std::string data(70000, 'x');
    EXPECT_EQ(sender.Put(data.data(), static_cast<unsigned>(data.size())), -1);
    EXPECT_TRUE(log.contains(
        "General::NetFramework::CStreamSender::Put buf size :65536 smaller than data len :70000!"));
    EXPECT_EQ(sender.Put(nullptr, 10), -1);
    CStreamSender noStream(nullptr, nullptr, CStreamSender::kTcp, 2);
    EXPECT_EQ(noStream.Put(data.data(), 10), -1);
    EXPECT_EQ(sender.Buffered(), 0u);
}

TEST_F(StreamSenderTest, APartialSendKeepsTheRestAndRegistersForWrite) {
    Connection connection;
    auto* owner = new SenderOwner();
    // The budget is 1000 bytes per window: of 3000 bytes put, 1000 go out at once and 2000 are
    // kept.
    CBandwidthLimitedStream limited(&connection.server, 1000, &testClock);
    CStreamSender sender(owner, &limited, CStreamSender::kLimited, 2);
    std::string data = pattern(3000, 0);
    ASSERT_EQ(sender.Put(data.data(), 3000), 0);
    EXPECT_EQ(sender.Buffered(), 2000u);
    // The interest is registered under the real socket's descriptor, although the sender was given
    // the limiting stream.
    EXPECT_EQ(registeredMask(connection.server.GetHandle()) & Write, static_cast<unsigned>(Write));
    EXPECT_EQ(owner->GetSockCount(), 1);

    char first[1000];
    ASSERT_TRUE(NetTest::readExactly(connection.client, first, sizeof(first)));
    EXPECT_EQ(std::string(first, sizeof(first)), data.substr(0, 1000));

    // The owner drains in the next windows of the budget, in order.
    owner->m_sender = &sender;
    // Moves the clock past the current window, which frees a budget for the next 1000 bytes.
    g_now += 1001;
    char second[1000];
    ASSERT_TRUE(NetTest::readExactly(connection.client, second, sizeof(second)));
    g_now += 1001;
    char third[1000];
    ASSERT_TRUE(NetTest::readExactly(connection.client, third, sizeof(third)));
    EXPECT_EQ(std::string(second, 1000) + std::string(third, 1000), data.substr(1000));
    ASSERT_TRUE(waitFor([&] { return sender.Buffered() == 0; }));
    // Write interest must end once nothing is kept, since an idle socket is nearly always writable
    // and would keep waking the owner.
    ASSERT_TRUE(waitFor([&] { return (registeredMask(connection.server.GetHandle()) & Write) == 0; }));
    finish(*owner, connection.server);
    delete owner;
}

// A budget of 0 sends nothing, so everything is kept. After 60000 bytes, 10000 more would exceed
// 65536 and are refused whole, while 5536 fill the space exactly.
TEST_F(StreamSenderTest, APutBehindKeptDataIsAllOrNothing) {
    Connection connection;
    CBandwidthLimitedStream limited(&connection.server, 0, &testClock);
    CStreamSender sender(nullptr, &limited, CStreamSender::kLimited, 2);
    std::string kept = pattern(60000, 0);
    ASSERT_EQ(sender.Put(kept.data(), 60000), 0);
    EXPECT_EQ(sender.Buffered(), 60000u);
    std::string more(10000, 'z');
    EXPECT_EQ(sender.Put(more.data(), 10000), -1);
    EXPECT_EQ(sender.Buffered(), 60000u);
    ASSERT_EQ(sender.Put(more.data(), 5536), 0);
    EXPECT_EQ(sender.Buffered(), 65536u);
}

TEST_F(StreamSenderTest, KeptBytesGoOutInOrderWhenTheSocketDrains) {
    Connection connection;
    // Small buffers on both ends make the socket refuse data sooner.
    int small = 4096;
    setsockopt(connection.server.GetHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    setsockopt(connection.client, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    auto* owner = new SenderOwner();
    CStreamSender sender(owner, &connection.server, CStreamSender::kTcp, 64);
    owner->m_sender = &sender;

    // Fill until the socket refuses and data is kept, then add more behind it.
    const size_t block = 16384;
    size_t total = 0;
    int extra = 0;
    // Stops after four puts that leave data kept, or at 64 blocks, 1048576 bytes. The 64 chunks
    // hold twice that, so no put fails for lack of room.
    while (extra < 4 && total < 64 * block) {
        std::string data = pattern(block, total);
        ASSERT_EQ(sender.Put(data.data(), static_cast<unsigned>(block)), 0);
        total += block;
        if (sender.Buffered() > 0) {
            ++extra;
        }
    }
    ASSERT_GT(extra, 0) << "the socket never filled up";

    // Comparing with one unbroken pattern checks the join between bytes sent directly and bytes
    // kept, where an order mistake would show.
    std::string received(total, '\0');
    ASSERT_TRUE(NetTest::readExactly(connection.client, received.data(), total));
    EXPECT_EQ(received, pattern(total, 0));
    ASSERT_TRUE(waitFor([&] { return sender.Buffered() == 0; }));
    ASSERT_TRUE(waitFor([&] { return (registeredMask(connection.server.GetHandle()) & Write) == 0; }));
    finish(*owner, connection.server);
    delete owner;
}

TEST_F(StreamSenderTest, AFailedStreamTellsTheExceptionReceiver) {
    Connection connection;
    // Lingering with a time of 0 makes the close send a reset instead of an orderly end, so later
    // sends on the server side fail.
    linger hardClose{1, 0};
    setsockopt(connection.client, SOL_SOCKET, SO_LINGER, &hardClose, sizeof(hardClose));
    ::close(connection.client);
    connection.client = -1;
    auto* owner = new SenderOwner();
    CStreamSender sender(owner, &connection.server, CStreamSender::kTcp, 2, owner->GetID());
    LogCapture log;
    std::string data(1000, 'q');
    int result = 0;
    // The reset reaches the server side after a moment; sends fail from then on.
    ASSERT_TRUE(waitFor([&] {
        // The first puts may still succeed, so the put is repeated until one reports the failure.
        result = sender.Put(data.data(), 1000);
        return result == -1;
    }));
    EXPECT_TRUE(
        log.contains("CStreamSender socket exception! fd: " + std::to_string(connection.server.GetHandle())));
    ASSERT_TRUE(waitFor([&] { return owner->m_lastMessage.load() == 2; }));
    finish(*owner, connection.server);
    delete owner;
}
