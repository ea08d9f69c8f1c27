// The client side of the channel as the helper programs use it, against a server in this process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/CFileMapProcess.h"

namespace {

using Foundation::CFileMapProcess;

// A global because the log sink is a plain function pointer and cannot carry a fixture's state.
// Lines are appended, so one test can look for several messages.
std::string g_logged;

void CollectLog(const char* line) {
    g_logged += line;
}

class ChannelClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time from opening each other's
        // channel.
        name_ = "ChannelClient-" + std::to_string(::getpid());
        g_logged.clear();
        CFileMapProcess::SetLogSink(CollectLog);
    }
    void TearDown() override { CFileMapProcess::SetLogSink(nullptr); }

    std::string name_;
};

// The 300-byte request is longer than the 255 bytes asked for, and the rest is not handed out
// later: the second read succeeds but leaves the buffer empty. Each buffer has 256 zeroed bytes,
// so the last one ends the string for strlen.
TEST_F(ChannelClientTest, RequestIsCutTo255BytesAndASecondReadIsEmpty) {
    CFileMapProcess server;
    ASSERT_TRUE(server.CreateFileMemo(name_));
    const std::string request(300, 'r');
    ASSERT_TRUE(server.WriteData(request.data(), request.size()));

    CFileMapProcess client;
    ASSERT_TRUE(client.OpenFileMemo(name_));
    char buffer[256] = {};
    ASSERT_TRUE(client.ReadData(buffer, 255));
    EXPECT_EQ(std::strlen(buffer), 255u);
    char again[256] = {};
    ASSERT_TRUE(client.ReadData(again, 255));
    EXPECT_EQ(again[0], '\0');
    EXPECT_TRUE(g_logged.empty()) << g_logged;
}

TEST_F(ChannelClientTest, ReplyOfTheWholeRegionIsAcceptedAndOneByteMoreRefused) {
    CFileMapProcess server;
    ASSERT_TRUE(server.CreateFileMemo(name_));
    CFileMapProcess client;
    ASSERT_TRUE(client.OpenFileMemo(name_));
    // One byte more than the region: 10485760 + 1 gives the 10485761 expected in the log. The same
    // buffer, one byte shorter, then serves as the largest reply that fits.
    std::vector<unsigned char> reply(CFileMapProcess::kRegionSize + 1, 0x5A);
    EXPECT_FALSE(client.WriteData(reply.data(), reply.size()));
    EXPECT_NE(g_logged.find("WriteData  nSize is overrange:10485761"), std::string::npos) << g_logged;
    ASSERT_TRUE(client.WriteData(reply.data(), CFileMapProcess::kRegionSize));
    // Zero-filled so that 0x5A in the last place can only have come through the channel.
    std::vector<unsigned char> read(CFileMapProcess::kRegionSize, 0);
    ASSERT_TRUE(server.ReadData(read.data(), read.size()));
    EXPECT_EQ(read.front(), 0x5A);
    EXPECT_EQ(read.back(), 0x5A);  // no terminating zero
}

// Opening goes on to the mutex after the mapping has failed, so both messages are expected from a
// single call.
TEST_F(ChannelClientTest, WithoutAChannelTheMutexFailureIsLoggedAndNothingCanBeSent) {
    CFileMapProcess client;
    EXPECT_FALSE(client.OpenFileMemo(name_ + "-absent"));
    EXPECT_NE(g_logged.find("[Foundation][..\\..\\..\\Src\\Win32\\FileMapProcess:91 "
                            "Foundation::CFileMapProcess::OpenFileMemo] OpenFileMapping fail,errCode: "),
              std::string::npos)
        << g_logged;
    EXPECT_NE(g_logged.find(":105 Foundation::CFileMapProcess::OpenFileMemo] OpenMutex fail,errCode: "),
              std::string::npos)
        << g_logged;
    EXPECT_EQ(g_logged.back(), '\n');
    // Cleared so that the next search sees only what WriteData logs.
    g_logged.clear();
    EXPECT_FALSE(client.WriteData("x", 1));
    EXPECT_NE(g_logged.find("WriteData  m_pMemo is null "), std::string::npos) << g_logged;
    char buffer[256] = {};
    EXPECT_FALSE(client.ReadData(buffer, 255));
}

}  // namespace
