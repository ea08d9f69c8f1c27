#include <arpa/inet.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "infra/base/PrintLog.h"
#include "infra/net/CGetHostByName.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockAddrIPv6.h"
#include "infra/net/WinsockCompat.h"
#include "infra/net/tests/ResolverDouble.h"

namespace {
inline bool NetTestWait(const std::function<bool()>& condition) {
    return NetTest::waitFor(condition, 5000);
}
}  // namespace

using namespace General::NetFramework;

namespace {

class CGetHostByNameTest : public ::testing::Test {
  protected:
    void SetUp() override { General::Infra::setPrintLogLevel(0); }
    void TearDown() override { CGetHostByName::destroy(); }
};

}  // namespace

TEST_F(CGetHostByNameTest, ConvertPicksTheRequestedFamily) {
    CGetHostByName::Result result{};
    sockaddr_storage address{};
    int length = 0;
    ASSERT_TRUE(CGetHostByName::convert("127.0.0.1", NET_AF_INET, 0, result, address, length));
    EXPECT_STREQ(result.address, "127.0.0.1");
    EXPECT_EQ(result.family, NET_AF_INET);
    EXPECT_EQ(length, 16);
    ASSERT_TRUE(CGetHostByName::convert("::1", NET_AF_INET6, 0, result, address, length));
    EXPECT_STREQ(result.address, "::1");
    EXPECT_EQ(result.family, NET_AF_INET6);
    EXPECT_EQ(length, 28);
    // Family 7 is looked up as unspecified.
    ASSERT_TRUE(CGetHostByName::convert("127.0.0.1", 7, 9, result, address, length));
    EXPECT_EQ(result.family, NET_AF_INET);
    EXPECT_FALSE(CGetHostByName::convert("::1", NET_AF_INET, 0, result, address, length));
}

TEST_F(CGetHostByNameTest, BlockingLookupAndItsLimits) {
    CGetHostByName* resolver = CGetHostByName::instance();
    sockaddr_in four{};
    CGetHostByName::Request localhost{"localhost", NET_AF_INET, 0};
    ASSERT_TRUE(resolver->getAddrInfo(localhost, &four, sizeof(four), 3000));
    EXPECT_EQ(four.sin_family, AF_INET);
    EXPECT_EQ(ntohl(four.sin_addr.s_addr) >> 24, 127u);

    CGetHostByName::Request noName{nullptr, NET_AF_INET, 0};
    EXPECT_FALSE(resolver->getAddrInfo(noName, &four, sizeof(four), 100));

    // A name the system resolver does not know fails, when it fails or at the latest at the limit.
    CGetHostByName::Request unknown{"no-such-host.invalid", NET_AF_INET, 0};
    EXPECT_FALSE(resolver->getAddrInfo(unknown, &four, sizeof(four), 300));

    // An IPv6 answer does not fit into 16 bytes: the caller polls until the limit.
    char small[16];
    CGetHostByName::Request six{"::1", NET_AF_INET6, 0};
    EXPECT_FALSE(resolver->getAddrInfo(six, small, sizeof(small), 200));
}

TEST_F(CGetHostByNameTest, ConcurrentWaitersEachReadTheirOwnAnswer) {
    // Ten waiters at once, again and again, each with a name of its own: a waiter never reads an
    // answer that belongs to another request, even when slots are reused at once.
    constexpr int kThreads = 10;
    constexpr int kRounds = 30;
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                std::string name = "127.0." + std::to_string(t) + "." + std::to_string(round + 1);
                CGetHostByName::Request request{name.c_str(), NET_AF_INET, 0};
                sockaddr_in found{};
                if (!CGetHostByName::Lookup(request, &found, sizeof(found), 3000)) {
                    failed.fetch_add(1);
                    continue;
                }
                char text[32];
                inet_ntop(AF_INET, &found.sin_addr, text, sizeof(text));
                if (name != text) {
                    wrong.fetch_add(1);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // With every slot in use a request may find none free for a moment (its refusal is
    // specified); nearly all get through.
    EXPECT_LE(failed.load(), kThreads * kRounds / 10);
}

TEST_F(CGetHostByNameTest, TheEleventhSimultaneousRequestFindsNoSlot) {
    CGetHostByName* resolver = CGetHostByName::instance();
    int slots[CGetHostByName::kSlots];
    CGetHostByName::Request request{"127.0.0.1", NET_AF_INET, 0};
    for (int& slot : slots) {
        ASSERT_TRUE(resolver->addRequest(slot, request, CGetHostByName::Callback(), false, 1000));
    }
    int extra = -1;
    EXPECT_FALSE(resolver->addRequest(extra, request, CGetHostByName::Callback(), false, 1000));
    // Reading a finished answer frees its slot, for a new request once the lookup's timer
    // thread is out of its procedure (it may still be finishing when the answer is read).
    sockaddr_in found{};
    ASSERT_TRUE(NetTestWait([&] { return resolver->getAddr(slots[0], &found, sizeof(found)); }));
    EXPECT_TRUE(NetTestWait(
        [&] { return resolver->addRequest(extra, request, CGetHostByName::Callback(), false, 1000); }));
    EXPECT_EQ(extra, slots[0]);
}

namespace {

struct CallbackSink {
    void done(const CGetHostByName::Result* result, bool ok) {
        text = result ? result->address : "";
        success = ok;
        calls.fetch_add(1);
    }
    std::string text;
    bool success = false;
    std::atomic<int> calls{0};
};

}  // namespace

TEST_F(CGetHostByNameTest, CallbackLookupReportsOnce) {
    CallbackSink sink;
    int slot = -1;
    CGetHostByName::Request request{"127.0.0.9", NET_AF_INET, 0};
    ASSERT_TRUE(CGetHostByName::instance()->addRequest(
        slot, request, CGetHostByName::Callback(&sink, &CallbackSink::done), true, 2000));
    ASSERT_TRUE(NetTestWait([&] { return sink.calls.load() == 1; }));
    EXPECT_TRUE(sink.success);
    EXPECT_EQ(sink.text, "127.0.0.9");
}

TEST_F(CGetHostByNameTest, AddressClassesResolveHostNames) {
    CSockAddrIPv4 address("localhost", 80);
    sockaddr_in raw{};
    address.GetAddr(&raw);
    EXPECT_EQ(ntohl(raw.sin_addr.s_addr) >> 24, 127u);
    EXPECT_EQ(address.GetPort(), 80);
}

namespace {

using NetTest::ResolverDouble;

class CGetHostByNameDoubleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        General::Infra::setPrintLogLevel(0);
        ResolverDouble::Install({{"localhost", "127.0.0.1"}, {"four.only.test", "127.0.0.7"}});
    }
    void TearDown() override {
        EXPECT_TRUE(ResolverDouble::Uninstall());
        CGetHostByName::destroy();
    }
};

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

bool LookUp(const char* name, int limitMs) {
    CGetHostByName::Request request{name, NET_AF_INET, 0};
    sockaddr_in found{};
    return CGetHostByName::Lookup(request, &found, sizeof(found), limitMs);
}

// `count` lookups of the held name at once, each giving up after `limitMs`; how many answered.
int LookUpHeldAtOnce(int count, int limitMs) {
    std::atomic<int> answered{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < count; ++i) {
        waiters.emplace_back([&] { answered.fetch_add(LookUp(ResolverDouble::kHeld, limitMs) ? 1 : 0); });
    }
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    return answered.load();
}

}  // namespace

TEST_F(CGetHostByNameDoubleTest, LookupsTheResolverNeverAnswersGiveTheirSlotsBackUpToTen) {
    ASSERT_EQ(LookUpHeldAtOnce(CGetHostByName::kSlots, 100), 0);
    EXPECT_EQ(CGetHostByName::StuckLookups(), CGetHostByName::kMaxStuck);
    EXPECT_TRUE(LookUp("localhost", 3000));
    // Past ten stuck lookups the next ones keep their slots until the resolver lets them go: with
    // every slot so held a lookup fails at once.
    ASSERT_EQ(LookUpHeldAtOnce(CGetHostByName::kSlots, 100), 0);
    EXPECT_EQ(CGetHostByName::StuckLookups(), CGetHostByName::kMaxStuck);
    EXPECT_EQ(ResolverDouble::Held(), CGetHostByName::kSlots + CGetHostByName::kMaxStuck);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(LookUp("localhost", 3000));
    EXPECT_LT(MillisecondsSince(start), 50);
}

TEST_F(CGetHostByNameDoubleTest, TearingDownNeverWaitsForLookupsTheResolverHolds) {
    std::thread waiters([] { EXPECT_EQ(LookUpHeldAtOnce(CGetHostByName::kSlots, 3000), 0); });
    ASSERT_TRUE(NetTest::waitFor([] { return ResolverDouble::Held() == CGetHostByName::kSlots; }));
    const auto start = std::chrono::steady_clock::now();
    CGetHostByName::destroy();
    EXPECT_LT(MillisecondsSince(start), 100);
    waiters.join();
    EXPECT_EQ(ResolverDouble::Held(), CGetHostByName::kSlots);
    EXPECT_TRUE(LookUp("localhost", 3000));
}

TEST_F(CGetHostByNameDoubleTest, ARefusedNameIsReportedWhenItIsRefused) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(LookUp("refused.test", 3000));
    EXPECT_LT(MillisecondsSince(start), 50);

    // The address classes ask for IPv6 first: a name with an IPv4 address only costs no limit.
    start = std::chrono::steady_clock::now();
    CSockAddrIPv6 address;
    ASSERT_EQ(address.SetIp("four.only.test"), 0);
    EXPECT_LT(MillisecondsSince(start), 50);
    sockaddr_in6 raw{};
    address.GetAddr(&raw);
    char text[64];
    inet_ntop(AF_INET6, &raw.sin6_addr, text, sizeof(text));
    EXPECT_STREQ(text, "::ffff:127.0.0.7");
}

// A name the resolver never answers costs one limit in all, though both families are asked for. A
// limit for each family would take twice the limit at least; one limit in all stays a whole limit
// below that, however busy the machine.
TEST_F(CGetHostByNameDoubleTest, BothFamiliesOfANameWaitOneLimitInAll) {
    constexpr int kLimitMs = 1000;
    sockaddr_in6 found{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CGetHostByName::LookupIPv6OrMapped(ResolverDouble::kHeld, found, kLimitMs));
    const int64_t spent = MillisecondsSince(start);
    // The lookup counts its limit in whole milliseconds of its own clock: it may end a tick early.
    EXPECT_GE(spent, kLimitMs - 2);
    EXPECT_LT(spent, 2 * kLimitMs) << "not one limit for IPv6 and another for IPv4";
}

// A caller that is stopped stops waiting for the resolver: it ends before the limit, which a lookup
// that ignored the stop would wait out whole.
TEST_F(CGetHostByNameDoubleTest, AStoppedLookupEndsAtOnce) {
    constexpr int kLimitMs = 3000;
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        ASSERT_TRUE(NetTestWait([] { return ResolverDouble::Held() > 0; }));
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    sockaddr_in6 found{};
    EXPECT_FALSE(CGetHostByName::LookupIPv6OrMapped(ResolverDouble::kHeld, found, kLimitMs, &stop));
    stopper.join();
    EXPECT_LT(MillisecondsSince(start), kLimitMs);
}
