#pragma once
// Shared helpers of the network framework tests: the pool fixture, waiting, raw loopback sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "infra/base/PrintLog.h"
#include "infra/net/CNetThread.h"

namespace NetTest {

// Polls a condition every millisecond until it holds or the limit passes.
inline bool waitFor(const std::function<bool()>& condition, int limitMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// A blocking client socket connected to 127.0.0.1:port, with a receive limit; -1 on failure.
inline int connectLoopback(int port, int receiveLimitMs = 5000) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    timeval limit{receiveLimitMs / 1000, (receiveLimitMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    return fd;
}

// Reads exactly length bytes (or fails at the receive limit or end of stream).
inline bool readExactly(int fd, char* buffer, size_t length) {
    size_t got = 0;
    while (got < length) {
        ssize_t n = ::recv(fd, buffer + got, length - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// Creates the reactor pool for one test and tears it down again.
class ReactorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        General::Infra::setPrintLogLevel(2);
        ASSERT_EQ(General::NetFramework::CNetThread::CreateThreadPool(4, false), 0);
    }
    void TearDown() override { EXPECT_EQ(General::NetFramework::CNetThread::DestroyThreadPool(), 0); }
};

}  // namespace NetTest
