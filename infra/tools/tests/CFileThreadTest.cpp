/*
 * Exercises file streams whose writes, reads and closes run as jobs on file threads and report
 * back to a listener by message. Because results arrive on other threads, the tests wait for a
 * condition before checking it. The fixture starts the reactor before the file threads and stops
 * them in reverse order. The first test runs without file threads and dispatches a queued message
 * by hand.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "infra/net/CEventQueue.h"
#include "infra/net/CMessage.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/tests/NetTestSupport.h"
#include "infra/tools/CFileStream.h"
#include "infra/tools/CFileThread.h"
#include "platform/RunFolder.h"

using namespace General::NetFramework;
using NetTest::waitFor;

namespace {

// A file in a temporary folder, removed afterwards.
class TempFile {
  public:
    TempFile() : m_fd(::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600)) {}
    // Gives the descriptor away and leaves -1, so it can be taken only once.
    int take() { return std::exchange(m_fd, -1); }
    // Opens its own descriptor on each call, so reading starts at offset 0 and does not disturb
    // the stream's position.
    std::string contents() {
        int fd = ::open(m_path.c_str(), O_RDONLY);
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof(buffer))) > 0) {
            text.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        return text;
    }
    const std::string& path() const { return m_path; }

  private:
    // The order of these members matters: the path is built from the folder, and the descriptor is
    // opened from the path.
    const platform::RunFolder m_folder{"per-filestream"};
    const std::string m_path = m_folder.File("stream");
    int m_fd;
};

// Records the stream's notifications.
class Listener : public CNetHandler {
  public:
    // Runs on a framework thread while the test polls the counters, hence the atomics.
    int handle_message(int, int type, int) override {
        if (type == CFileStream::kMessageWritten) {
            ++m_written;
        } else if (type == CFileStream::kMessageRead) {
            ++m_read;
        } else if (type == CFileStream::kMessageError) {
            ++m_errors;
        }
        return 0;
    }
    // Tells the test that the listener may now be deleted.
    int handle_close(CNetHandler*) override {
        m_closed = true;
        return 0;
    }
    std::atomic<int> m_written{0};
    std::atomic<int> m_read{0};
    std::atomic<int> m_errors{0};
    std::atomic<bool> m_closed{false};
};

// A stream whose writes wait until the test lets them go, and which says when it is destroyed.
class GatedStream : public CFileStream {
  public:
    // Both flags are held by reference and must outlive the stream; the destroyed flag has to live
    // outside, since the destructor sets it.
    GatedStream(int fd, std::atomic<bool>& gate, std::atomic<bool>& destroyed)
        : CFileStream(fd), m_gate(gate), m_destroyed(destroyed) {}
    std::atomic<bool> m_writing{false};
    std::atomic<bool> m_closedWhileWriting{false};

  protected:
    ~GatedStream() override { m_destroyed = true; }
    int fileWrite(const char* data, unsigned len) override {
        // Set before the wait, so a test can tell that the write job has really started.
        m_writing = true;
        while (!m_gate.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return CFileStream::fileWrite(data, len);
    }

  private:
    std::atomic<bool>& m_gate;
    std::atomic<bool>& m_destroyed;
};

class FileThreadTest : public NetTest::ReactorTest {
  protected:
    void SetUp() override {
        NetTest::ReactorTest::SetUp();
        // A request for two threads is expected to yield four.
        ASSERT_EQ(CFileThread::CreateFileThread(2), 0);
        EXPECT_EQ(CFileThread::ThreadCount(), 4);
    }
    void TearDown() override {
        CFileThread::Destroy();
        NetTest::ReactorTest::TearDown();
    }
    // Closing completes on another thread, so the listener is deleted only after its close
    // callback has run.
    void closeListener(Listener* listener) {
        listener->Close();
        ASSERT_TRUE(waitFor([&] { return listener->m_closed.load(); }));
        delete listener;
    }
};

}  // namespace

// With no file threads running, Submit returns 0 and an I/O message stays in its queue until
// someone takes it.
TEST(FileThreadWithoutThreadsTest, SubmitQueuesNothingAndIoMessagesStay) {
    General::Infra::setPrintLogLevel(2);
    ASSERT_EQ(CNetThread::CreateThreadPool(4, false), 0);
    EXPECT_FALSE(CFileThread::Running());
    EXPECT_EQ(CFileThread::Submit(nullptr, CFileThread::kJobIoMessage, 0, 0), 0);
    auto* receiver = new Listener();
    CMessage::Notify(receiver->GetObjectId(), receiver->GetID(), CFileStream::kMessageRead, 0, true);
    SEvent* record = CMessage::IoQueue().TryPop();
    ASSERT_NE(record, nullptr) << "the I/O message stays queued";
    EXPECT_EQ(record->messageType(), CFileStream::kMessageRead);
    // Dispatches on the test's own thread, so the counter can be checked at once without waiting.
    CMessage::handle_message(record);
    EXPECT_EQ(receiver->m_read, 1);
    receiver->Close();
    ASSERT_TRUE(waitFor([&] { return receiver->m_closed.load(); }));
    delete receiver;
    EXPECT_EQ(CNetThread::DestroyThreadPool(), 0);
}

// The later part is queued first: "hello " fills bytes 0 to 5 and "world" starts at 6, so the file
// must read "hello world" whatever the order of the calls.
TEST_F(FileThreadTest, WritesGoOutInFileOrderAndReadsComeBack) {
    TempFile file;
    auto* listener = new Listener();
    auto* stream = new CFileStream(file.take());
    stream->SetNotifyReceiver(listener->GetID());
    ASSERT_EQ(stream->QueueWrite(6, "world", 5, true, true), 0);
    ASSERT_EQ(stream->QueueWrite(0, "hello ", 6, true, true), 0);
    ASSERT_TRUE(waitFor([&] { return file.contents() == "hello world"; }));
    // Waits for at least one notice rather than two, so the test does not depend on one message
    // per write.
    ASSERT_TRUE(waitFor([&] { return listener->m_written.load() >= 1; }));

    // Asks for 100 bytes from offset 6 of an 11-byte file, so 5 bytes and the end-of-file mark
    // come back.
    ASSERT_EQ(stream->QueueRead(6, 100, true), 0);
    ASSERT_TRUE(waitFor([&] { return listener->m_read.load() == 1; }));
    EXPECT_FALSE(stream->ReadPending());
    char buffer[100];
    bool endOfFile = false;
    EXPECT_EQ(stream->TakeRead(6, buffer, sizeof(buffer), &endOfFile), 5);
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_TRUE(endOfFile);
    // The result was handed out by the first call, so a second take finds nothing.
    EXPECT_EQ(stream->TakeRead(6, buffer, sizeof(buffer), &endOfFile), -1);

    stream->RequestClose();
    EXPECT_EQ(listener->m_errors, 0);
    closeListener(listener);
}

// Holds a write at the gate, asks for a close, and checks that the stream survives until the write
// is let through.
TEST_F(FileThreadTest, ACloseWaitsForTheWriteQueuedBeforeIt) {
    TempFile file;
    std::atomic<bool> gate{false};
    std::atomic<bool> destroyed{false};
    auto* stream = new GatedStream(file.take(), gate, destroyed);
    ASSERT_EQ(stream->QueueWrite(0, "kept", 4, true, false), 0);
    ASSERT_TRUE(waitFor([&] { return stream->m_writing.load(); }));
    stream->RequestClose();
    // Gives a premature close time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed) << "closed while its write was still running";
    // The two jobs are the write held at the gate and the close behind it.
    EXPECT_EQ(CFileThread::JobCount(stream), 2);
    gate = true;
    ASSERT_TRUE(waitFor([&] { return destroyed.load(); }));
    EXPECT_EQ(file.contents(), "kept");
}

// The descriptor is open for reading only, so the write fails whatever the data.
TEST_F(FileThreadTest, AWriteErrorIsReportedOnce) {
    auto* listener = new Listener();
    int fd = ::open("/dev/null", O_RDONLY);  // writes fail
    auto* stream = new CFileStream(fd);
    stream->SetNotifyReceiver(listener->GetID());
    ASSERT_EQ(stream->QueueWrite(0, "x", 1, true, true), 0);
    ASSERT_TRUE(waitFor([&] { return listener->m_errors.load() == 1; }));
    // Waiting for one error cannot reveal a second; the pause lets a repeated attempt show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(listener->m_errors, 1) << "a failed write is not retried for ever";
    EXPECT_EQ(CFileThread::JobCount(stream), 0);
    stream->RequestClose();
    closeListener(listener);
}

// The test never takes from the I/O queue itself, so the counter can rise only if another thread
// handles the message.
TEST_F(FileThreadTest, IoMessagesRunOnFileThreads) {
    auto* listener = new Listener();
    CMessage::Notify(listener->GetObjectId(), listener->GetID(), CFileStream::kMessageWritten, 0, true);
    ASSERT_TRUE(waitFor([&] { return listener->m_written.load() == 1; }));
    closeListener(listener);
}
