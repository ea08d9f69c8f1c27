/*
 * Checks a queue of outgoing byte units that can be written by three parties: the pushing thread
 * straight to a direct stream, the reactor through Flush, or a write-behind thread the push is
 * handed to. A push writes at once only while nothing waits; what the stream leaves over stays
 * queued in order, and the wakeup callback asks the reactor to finish it. A SendRound on the
 * pushing thread delays that write until its scope closes, so these tests check the stream both
 * inside and after the scope. Most cases use FakeHttpStream, which can limit, cut, fail or hold
 * sends; two use real loopback sockets.
 */
#include "webservice/COutboundQueue.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageNumbers.h"
#include "platform/Processors.h"
#include "platform/RunFolder.h"
#include "platform/SendRound.h"
#include "platform/ThreadMessages.h"
#include "webservice/CWriteBehind.h"
#include "webservice/tests/FakeHttpStream.h"

namespace HttpServer {
namespace {

// One end of a socket pair in non-blocking mode, as the reactor's plain streams are.
class SocketEnd final : public IHttpSteam {
  public:
    // The current flags are read first and O_NONBLOCK added to them. Tests that read and write
    // from one thread need this: a blocking send into a full buffer would wait for a reader that
    // is the same thread.
    explicit SocketEnd(int fd) : fd_(fd) { ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK); }
    ~SocketEnd() override { ::close(fd_); }
    bool init() override { return true; }
    int connect(const General::NetFramework::CSockAddr*, const General::NetFramework::CSockAddr*) override {
        return -1;
    }
    int getHandle() override { return fd_; }
    bool isOpen() override { return true; }
    // Does nothing on purpose of ownership: the descriptor is released only by the destructor, so
    // a close through the interface cannot lead to a second ::close on a number already reused.
    void close() override {}
    int send(const char* data, int length) override {
        // MSG_NOSIGNAL turns a write to a peer that has gone into an EPIPE result; without it
        // SIGPIPE would end the whole test process.
        const ssize_t sent = ::send(fd_, data, static_cast<size_t>(length), MSG_NOSIGNAL);
        // A full socket buffer is reported as 0, meaning nothing taken for now, and any other
        // error as -1. A short write returns its true count, and the caller has to keep the rest.
        return sent >= 0 ? static_cast<int>(sent) : (errno == EAGAIN ? 0 : -1);
    }
    int recv(char* buffer, int length) override {
        const ssize_t got = ::recv(fd_, buffer, static_cast<size_t>(length), 0);
        // An orderly end from the peer, where ::recv returns 0, becomes -1. That leaves 0 with one
        // meaning, no data yet, which is what the polling loop in the file test relies on.
        return got > 0 ? static_cast<int>(got) : (got < 0 && errno == EAGAIN ? 0 : -1);
    }
    int getConnectStatus() override { return 0; }
    General::NetFramework::CSock* getSock() override { return nullptr; }

  private:
    int fd_;
};

// A connected pair of loopback TCP sockets: [0] accepted, [1] connecting.
bool LoopbackPair(int ends[2]) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind picks a free one and parallel test runs do
    // not collide. getsockname then writes the chosen port back into the same structure, ready for
    // connect.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return false;
    }
    ends[1] = ::socket(AF_INET, SOCK_STREAM, 0);
    // A blocking connect succeeds here before accept is called, because the kernel completes the
    // handshake for a listening socket with room in its backlog. One thread can therefore make
    // both ends.
    const bool connected = ::connect(ends[1], reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ends[0] = connected ? ::accept(listener, nullptr, nullptr) : -1;
    ::close(listener);
    return ends[0] >= 0;
}

// A file of `size` known bytes, unlinked at once: only the descriptor holds it.
CFileBody TemporaryFile(size_t size, std::string& bytes) {
    // The folder object lives only until the return. The file's bytes outlast both its name and
    // this folder through the open descriptor.
    const platform::RunFolder own("outbound-file");
    const int fd = ::open(own.File("body").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ::unlink(own.File("body").c_str());
    bytes.resize(size);
    for (size_t i = 0; i < size; ++i) {
        // Steps through the alphabet by 7: indexes 0 to 4 give a, h, o, v, c. As 7 and 26 share no
        // factor the pattern repeats only after 26 bytes, so most shifts or lost pieces in a
        // transfer show up in a comparison.
        bytes[i] = static_cast<char>('a' + (i * 7) % 26);
    }
    // The write leaves the descriptor's position at the end of the file and nothing rewinds it, so
    // the body cannot be read from the current position. The expected count also catches a short
    // write, which would make the size given to CFileBody wrong.
    EXPECT_EQ(::write(fd, bytes.data(), size), static_cast<ssize_t>(size));
    return CFileBody(fd, size);
}

// Gives the calling thread a posted message waiting, as the component thread has under load.
class MessageWaiting {
  public:
    // The queue is made sure of before the post, so that there is somewhere for the message to
    // land. The object has to be built and destroyed on the same thread, since both ends work on
    // the calling thread's queue.
    MessageWaiting() {
        platform::ThreadMessages::ensureQueue();
        platform::ThreadMessages::post(platform::ThreadMessages::currentThreadId(), platform::WM_USER, 0, 0);
    }
    // Takes one message off again, matching the one posted. Left behind, it would make later
    // pushes on this thread look like pushes under load.
    ~MessageWaiting() {
        platform::Message taken;
        platform::ThreadMessages::peek(taken, platform::PeekMode::Remove);
    }
};

// Shared setup for the single-queue cases. No direct stream is set here, so each test decides
// whether a push may write by itself.
class COutboundQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Records each wakeup call in order: true asks the reactor to write, false tells it there
        // is nothing left. Comparing the whole vector catches repeated requests as well as missing
        // ones.
        queue_.SetWriteWakeup([this](bool wanted) { wakeups_.push_back(wanted); });
    }

    // Declared before the queue and so destroyed after it; the queue may still point at this
    // stream as its direct stream while it is being torn down.
    FakeHttpStream stream_;
    COutboundQueue queue_{1u << 20};
    std::vector<bool> wakeups_;
};

// With no direct stream Push returns Queued and touches nothing but the queue and the wakeup. The
// bytes appear only once Flush is called with a stream.
TEST_F(COutboundQueueTest, WithoutADirectStreamOnlyTheReactorWrites) {
    EXPECT_EQ(queue_.Push("one"), COutboundQueue::PushResult::Queued);
    EXPECT_TRUE(stream_.Take().empty());
    EXPECT_EQ(wakeups_, std::vector<bool>{true});
    EXPECT_EQ(queue_.Flush(stream_), COutboundQueue::FlushResult::Drained);
    EXPECT_EQ(stream_.Take(), "one");
}

TEST_F(COutboundQueueTest, AUnitQueuedWhileNothingWaitsGoesOutAtOnce) {
    queue_.SetDirectStream(&stream_);
    queue_.Push("one");
    queue_.Push("two");
    EXPECT_EQ(stream_.Take(), "onetwo");
    EXPECT_TRUE(wakeups_.empty());  // the reactor was never asked to write
    EXPECT_EQ(queue_.QueuedBytes(), 0u);
    // Flush on an empty queue is allowed and reports Drained, so a reactor that comes round after
    // a direct write has nothing special to handle.
    EXPECT_EQ(queue_.Flush(stream_), COutboundQueue::FlushResult::Drained);
}

TEST_F(COutboundQueueTest, WhatTheStreamDoesNotTakeWaitsForTheReactorAndKeepsItsOrder) {
    queue_.SetDirectStream(&stream_);
    // The stream takes four bytes in all and then reports that it takes no more; -1 further down
    // lifts the limit.
    stream_.budget = 4;
    queue_.Push("first unit");
    queue_.Push("second");
    EXPECT_EQ(stream_.Take(), "firs");
    // Two units are waiting but the reactor was asked only once: the second push finds the request
    // already standing and just joins the queue.
    EXPECT_EQ(wakeups_, std::vector<bool>{true});
    // "first unit" has 10 bytes, of which 4 went out, leaving 6; "second" adds 6, giving 12.
    // Partly sent units count only with their remainder.
    EXPECT_EQ(queue_.QueuedBytes(), 12u);
    stream_.budget = -1;
    EXPECT_EQ(queue_.Flush(stream_), COutboundQueue::FlushResult::Drained);
    EXPECT_EQ(stream_.Take(), "t unitsecond");
    EXPECT_EQ(wakeups_, (std::vector<bool>{true, false}));
    queue_.Push("third");
    EXPECT_EQ(stream_.Take(), "third");  // drained again: direct once more
}

// A send error does not come back from Push, which still reports Queued. It surfaces as Failed
// from Flush, so the reactor is the one place that learns the connection is broken.
TEST_F(COutboundQueueTest, AFailedDirectSendLeavesTheUnitToTheReactorWhichFails) {
    queue_.SetDirectStream(&stream_);
    stream_.failSends = true;
    EXPECT_EQ(queue_.Push("one"), COutboundQueue::PushResult::Queued);
    EXPECT_EQ(wakeups_, std::vector<bool>{true});
    EXPECT_EQ(queue_.Flush(stream_), COutboundQueue::FlushResult::Failed);
}

// PushLast ends the queue: later pushes are Refused, and the flush that empties it reports
// Finished instead of Drained. The unit waits for Flush even though the stream could have taken it
// directly.
TEST_F(COutboundQueueTest, TheLastUnitAlwaysGoesThroughTheReactor) {
    queue_.SetDirectStream(&stream_);
    queue_.Push("reply");
    EXPECT_TRUE(queue_.PushLast("bye"));
    EXPECT_EQ(stream_.Take(), "reply");
    EXPECT_EQ(queue_.Push("late"), COutboundQueue::PushResult::Refused);
    EXPECT_EQ(queue_.Flush(stream_), COutboundQueue::FlushResult::Finished);
    EXPECT_EQ(stream_.Take(), "bye");
}

TEST_F(COutboundQueueTest, InASendRoundUnitsWaitForItsCloseAndThenGoOutTogether) {
    queue_.SetDirectStream(&stream_);
    {
        // The round's destructor makes the write, at the closing brace. Expectations about held
        // units therefore belong inside the scope and those about written bytes after it.
        platform::SendRound round;
        queue_.Push("one");
        // Another thread's unit waits behind the round's.
        std::thread([this] { queue_.Push("two"); }).join();
        queue_.Push("three");
        EXPECT_TRUE(stream_.Take().empty());
        EXPECT_EQ(queue_.Flush(stream_), COutboundQueue::FlushResult::Blocked);  // the round holds the turn
    }
    EXPECT_EQ(stream_.Take(), "onetwothree");
    // The write at the end of the round took everything, so the reactor was not needed, even for
    // the unit pushed by the other thread.
    EXPECT_TRUE(wakeups_.empty());
    queue_.Push("four");
    EXPECT_EQ(stream_.Take(), "four");  // no round: at once
}

TEST_F(COutboundQueueTest, WhatARoundsSendDoesNotTakeWaitsForTheReactorInOrder) {
    queue_.SetDirectStream(&stream_);
    stream_.budget = 4;
    {
        platform::SendRound round;
        queue_.Push("first unit");
        queue_.Push("second");
    }
    EXPECT_EQ(stream_.Take(), "firs");
    EXPECT_EQ(wakeups_, std::vector<bool>{true});
    // Same sum as without a round: 10 + 6 queued, 4 taken, 12 left. The round's single write
    // covers both units and stops inside the first.
    EXPECT_EQ(queue_.QueuedBytes(), 12u);
    // Pushed outside any round, but with 12 bytes still waiting it may not go directly, or it
    // would overtake them. It joins the end of the queue for the reactor.
    queue_.Push("third");
    stream_.budget = -1;
    EXPECT_EQ(queue_.Flush(stream_), COutboundQueue::FlushResult::Drained);
    EXPECT_EQ(stream_.Take(), "t unitsecondthird");
}

TEST_F(COutboundQueueTest, ARoundThatSendsALotWritesAsItGoes) {
    queue_.SetDirectStream(&stream_);
    // 40960 bytes. One such unit is within what a round holds back, while two, 81920 bytes, are
    // not, so the second push triggers the write in the middle of the round.
    const std::string big(40 * 1024, 'b');
    {
        platform::SendRound round;
        queue_.Push(big);
        EXPECT_TRUE(stream_.Take().empty());
        queue_.Push(big);  // past what a round keeps: both go out now
        EXPECT_EQ(stream_.Take(), big + big);
        queue_.Push("tail");
    }
    // Only the tail is seen here: the end of the round does not send again what was already
    // written during it.
    EXPECT_EQ(stream_.Take(), "tail");
    EXPECT_EQ(queue_.QueuedBytes(), 0u);
}

// Differs from the case without a round, where the earlier reply had already left before PushLast
// came. Here it is still held, so it is discarded and the peer gets only the last unit.
TEST_F(COutboundQueueTest, ALastUnitInARoundDropsWhatTheRoundKeptAndGoesThroughTheReactor) {
    queue_.SetDirectStream(&stream_);
    {
        platform::SendRound round;
        queue_.Push("reply");
        EXPECT_TRUE(queue_.PushLast("bye"));
    }
    EXPECT_TRUE(stream_.Take().empty());
    EXPECT_EQ(wakeups_, std::vector<bool>{true});
    EXPECT_EQ(queue_.Flush(stream_), COutboundQueue::FlushResult::Finished);
    EXPECT_EQ(stream_.Take(), "bye");
}

TEST_F(COutboundQueueTest, AQueueClosedDuringARoundWritesNothingWhenItCloses) {
    queue_.SetDirectStream(&stream_);
    {
        platform::SendRound round;
        queue_.Push("reply");
        // Closing discards the held reply while the round still knows of this queue. The end of
        // the round then has to cope with a closed queue and write nothing to the stream.
        queue_.Close();
    }
    EXPECT_TRUE(stream_.Take().empty());
}

TEST(COutboundQueueSocketTest, ARoundsUnitsReachThePeerWholeAndInOrder) {
    int ends[2];
    ASSERT_TRUE(LoopbackPair(ends));
    // Declared before the queue, so the descriptor stays open until the queue that writes to it is
    // gone.
    SocketEnd server(ends[0]);
    COutboundQueue queue(1u << 20);
    // The wakeup is ignored and nobody calls Flush, so the end of the round alone must send
    // everything. The 100 units come to 790 bytes, 10 of 7 and 90 of 8, little enough for a socket
    // buffer.
    queue.SetWriteWakeup([](bool) {});
    queue.SetDirectStream(&server);
    std::string expected;
    {
        platform::SendRound round;
        for (int i = 0; i < 100; ++i) {
            const std::string unit = "unit " + std::to_string(i) + ";";
            queue.Push(unit);
            expected += unit;
        }
    }
    std::string got(expected.size(), '\0');
    size_t done = 0;
    while (done < got.size()) {
        // This end was not wrapped in SocketEnd and still blocks, so the loop waits for data
        // instead of spinning. A result of 0 or -1 means the connection ended early and stops the
        // test.
        const ssize_t n = ::recv(ends[1], got.data() + done, got.size() - done, 0);
        ASSERT_GT(n, 0);
        done += static_cast<size_t>(n);
    }
    EXPECT_EQ(got, expected);
    ::close(ends[1]);
}

TEST_F(COutboundQueueTest, UnitsFromManyThreadsBesideTheReactorNeverInterleave) {
    queue_.SetDirectStream(&stream_);
    stream_.maxChunk = 3;  // every unit is cut into several sends
    constexpr int kThreads = 4;
    constexpr int kUnits = 300;
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t) {
        pushers.emplace_back([this, t] {
            for (int i = 0; i < kUnits; ++i) {
                // Each unit is 9 bytes, such as <aaaaaaa>, with one letter per thread. With chunks
                // of 3 it takes three sends, which gives other threads two gaps in which to break
                // in.
                queue_.Push("<" + std::string(7, static_cast<char>('a' + t)) + ">");
            }
        });
    }
    std::atomic<bool> done{false};
    // Flushes without pause while the pushers run, so that direct writes and reactor writes
    // compete for the same turn. It is stopped only after all pushers have joined.
    std::thread reactor([&] {
        while (!done.load()) {
            queue_.Flush(stream_);
        }
    });
    for (auto& pusher : pushers) {
        pusher.join();
    }
    done.store(true);
    reactor.join();
    // Units may still be queued when the reactor thread stops, so the main thread, now the only
    // one left, writes the rest before the stream is examined.
    while (queue_.QueuedBytes() > 0) {
        queue_.Flush(stream_);
    }
    const std::string wire = stream_.Take();
    ASSERT_EQ(wire.size(), static_cast<size_t>(kThreads * kUnits * 9));
    for (size_t at = 0; at < wire.size(); at += 9) {
        const std::string unit = wire.substr(at, 9);
        ASSERT_EQ(unit.front(), '<');
        ASSERT_EQ(unit.back(), '>');
        // Searching from index 1 for the first character that differs from the unit's letter must
        // reach the closing bracket at 8. A mixed unit like <aabbaaa> would give 3.
        ASSERT_EQ(unit.find_first_not_of(unit[1], 1), 8u) << unit;
    }
}

// No direct stream is set, so both units stay queued and can be counted whole: 8 header bytes,
// 70000 from the file and 4 behind it. The chunk limit of 1000 forces the file body to be resumed
// many times.
TEST_F(COutboundQueueTest, AFileUnitGoesOutAsItsHeaderThenTheFileThroughAnyStream) {
    std::string body;
    stream_.maxChunk = 1000;
    queue_.Push("HEAD\r\n\r\n", false, TemporaryFile(70000, body));
    queue_.Push("next");
    EXPECT_EQ(queue_.QueuedBytes(), 8u + 70000u + 4u);
    while (queue_.Flush(stream_) != COutboundQueue::FlushResult::Drained) {
    }
    EXPECT_EQ(stream_.Take(), "HEAD\r\n\r\n" + body + "next");
}

TEST_F(COutboundQueueTest, AFileUnitGoesFromTheFileToAPlainSocketAndResumesWhenItBlocks) {
    int ends[2];
    ASSERT_TRUE(LoopbackPair(ends));
    SocketEnd server(ends[0]);
    SocketEnd client(ends[1]);
    // The stream is a real socket here, so the push itself starts sending header and file, and
    // stops when the socket buffer is full.
    queue_.SetDirectStream(&server);
    std::string body;
    // Far more than the socket buffers hold: the direct write stops part way, the reactor's
    // writes finish the file, and the unit behind it follows whole.
    queue_.Push("HEAD\r\n\r\n", false, TemporaryFile(4u << 20, body));
    queue_.Push("next");
    // One request covers both units, the file that was cut off and the unit that came behind it.
    EXPECT_EQ(wakeups_, std::vector<bool>{true});
    const std::string expected = "HEAD\r\n\r\n" + body + "next";
    std::string received;
    std::vector<char> buffer(1 << 16);
    // One thread plays reactor and peer in turn: each flush fills the socket buffer and each read
    // makes room again. Both ends must be non-blocking, or the loop could stop for good in either
    // call.
    while (received.size() < expected.size()) {
        const auto result = queue_.Flush(server);
        ASSERT_NE(result, COutboundQueue::FlushResult::Failed);
        const int got = client.recv(buffer.data(), static_cast<int>(buffer.size()));
        // 0 only means that nothing has arrived yet and the loop goes on; -1 is an error or the
        // end of the connection.
        ASSERT_GE(got, 0);
        received.append(buffer.data(), static_cast<size_t>(got));
    }
    // Compared as a plain truth value, because EXPECT_EQ would print both strings of over four
    // million bytes on a mismatch.
    EXPECT_TRUE(received == expected);
    EXPECT_EQ(queue_.QueuedBytes(), 0u);
}

}  // namespace
}  // namespace HttpServer

namespace HttpServer {
namespace {

// The choice of writer depends on the pushing thread's message queue at the moment of the push.
// With a message waiting the send goes to the write-behind thread; with none the caller sends it
// itself.
TEST(COutboundQueueWriteBehindTest, AThreadWithMessagesWaitingHandsItsWriteOverAndOneWithoutWritesItself) {
    FakeHttpStream stream;
    std::vector<bool> wakeups;
    COutboundQueue queue(1u << 20);
    queue.SetWriteWakeup([&](bool wanted) { wakeups.push_back(wanted); });
    queue.SetDirectStream(&stream);
    queue.SetWriteBehind(&CWriteBehind::Shared());
    {
        MessageWaiting busy;
        ASSERT_TRUE(platform::ThreadMessages::currentThreadHasPostedWaiting());
        EXPECT_EQ(queue.Push("handed"), COutboundQueue::PushResult::Queued);
        // The send happens on another thread, so the test has to wait for the six bytes instead of
        // looking at once.
        EXPECT_EQ(stream.WaitFor(6), "handed");
    }
    EXPECT_FALSE(platform::ThreadMessages::currentThreadHasPostedWaiting());
    queue.Push(" kept");
    // The count is cumulative, 6 for the first unit and 5 for the second, because waiting does not
    // take bytes out of the stream.
    EXPECT_EQ(stream.WaitFor(11), "handed kept");
    const auto senders = stream.Senders();
    // One entry for each send: two entries show that each unit went out whole in a single send,
    // and their order tells which thread made which.
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_NE(senders[0], std::this_thread::get_id());
    EXPECT_EQ(senders[1], std::this_thread::get_id());
    EXPECT_TRUE(wakeups.empty());  // neither write needed the reactor
}

TEST(COutboundQueueWriteBehindTest, ClosingWaitsForAWriteHandedOverAndWhatCameBehindItIsDropped) {
    FakeHttpStream stream;
    std::promise<void> release;
    // Sends on this stream wait on the shared future until the promise is fulfilled, which lets
    // the test stop a write in the middle.
    stream.hold = release.get_future().share();
    auto queue = std::make_unique<COutboundQueue>(1u << 20);
    queue->SetWriteWakeup([](bool) {});
    queue->SetDirectStream(&stream);
    queue->SetWriteBehind(&CWriteBehind::Shared());
    {
        MessageWaiting busy;
        queue->Push("first");
        queue->Push("second");  // waits behind the first for the reactor
    }
    // The close comes while the write-behind thread is in the middle of the send.
    ASSERT_TRUE(stream.WaitForHeldSend()) << "the write handed over never began";
    ASSERT_EQ(stream.heldSends.load(), 1);
    // Destroying the queue is expected to block, so it runs on a thread of its own; on the test
    // thread it would wait for a release that could no longer come.
    auto closed = std::async(std::launch::async, [&] { queue.reset(); });
    // A timeout is the wanted result. It shows that the destructor still waits for the send in
    // progress, which uses the queue's stream and data.
    EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the queue went while its write was still being made";
    release.set_value();
    closed.wait();
    // Only the first unit arrives. The second was waiting for a flush, and closing dropped it.
    EXPECT_EQ(stream.WaitFor(5), "first");
}

TEST(COutboundQueueWriteBehindTest, AHandedWriteThatHangsDoesNotHoldUpAnotherSessionsWrite) {
    // With a single writer the held send would keep the other session's write waiting, so the
    // expectation below would not hold on such a machine.
    if (platform::ProcessorsToRunOn() < 4) {
        GTEST_SKIP() << "below four processors to run on, one writer makes every handed write";
    }
    FakeHttpStream slow;
    std::promise<void> release;
    slow.hold = release.get_future().share();
    FakeHttpStream quick;
    COutboundQueue slowQueue(1u << 20);
    COutboundQueue quickQueue(1u << 20);
    // Both queues are set up alike and share the same write-behind object; the only difference is
    // that one stream holds its sends.
    for (auto [queue, stream] : {std::pair{&slowQueue, &slow}, std::pair{&quickQueue, &quick}}) {
        queue->SetWriteWakeup([](bool) {});
        queue->SetDirectStream(stream);
        queue->SetWriteBehind(&CWriteBehind::Shared());
    }
    {
        MessageWaiting busy;
        slowQueue.Push("slow");
        ASSERT_TRUE(slow.WaitForHeldSend()) << "the first write handed over never began";
        ASSERT_EQ(slow.heldSends.load(), 1);
        // Pushed only once the slow send is known to be under way, so a writer is really occupied
        // when this one is handed over.
        quickQueue.Push("quick");
    }
    EXPECT_EQ(quick.WaitFor(5), "quick");
    // Released only after the quick bytes were seen. It must also come before the scope ends, as
    // destroying the slow queue waits for its write.
    release.set_value();
    EXPECT_EQ(slow.WaitFor(4), "slow");
}

}  // namespace
}  // namespace HttpServer
