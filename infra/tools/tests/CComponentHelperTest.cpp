/*
 * Checks component look-ups, client sharing, failed logins and idle removal with fake factories
 * and a clock moved by hand. The fixture installs the clock and clears the last error before each
 * test, then unregisters the factories, which are locals of the test bodies. The instance list
 * outlives a test, so tests that make clients also see them released or removed as idle.
 */
#include <atomic>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "infra/base/LastError.h"
#include "infra/base/PrintLog.h"
#include "infra/tools/component/CClientInstanceList.h"
#include "infra/tools/component/CComponentHelper.h"
#include "infra/tools/component/IClient.h"
#include "infra/tools/component/IClientFactoryWrap.h"
#include "infra/tools/component/OldUnknown.h"

using namespace General::Component;
using General::Component::Detail::CComponentHelper;
using General::Infra::getLastError;
using General::Infra::setLastError;

namespace {

// Tests that advance this must set it back to 1000, as the fixture does not.
std::atomic<uint64_t> g_now{1000};

uint64_t testClock() {
    return g_now.load();
}

// Stands in for a remote client: the test chooses whether login works, and currentValue returns
// the object itself so it can be compared with the look-up's result.
class TestClient : public IClient {
  public:
    explicit TestClient(bool loginWorks) : m_loginWorks(loginWorks) {}
    ~TestClient() override { ++s_destroyed; }
    bool checkConnection() override { return m_broken; }
    bool login() override {
        ++m_logins;
        return m_loginWorks;
    }
    void close() override { ++s_closed; }
    void* currentValue() override { return this; }

    bool m_loginWorks;
    bool m_broken = false;
    int m_logins = 0;
    // Shared by all test clients and never reset, so a test compares with a value taken
    // beforehand.
    static inline std::atomic<int> s_destroyed{0};
    static inline std::atomic<int> s_closed{0};
};

// Both bases are needed: the registry takes an IFactoryUnknown, and the wrapper casts that to
// IClient::IFactory. m_made counts every attempt, also one that returns null.
class TestClientFactory : public IClient::IFactory, public IFactoryUnknown {
  public:
    explicit TestClientFactory(const char* name) : m_name(name) {}
    const char* name() override { return m_name; }
    IClient* create(const ServerInfo&) override {
        ++m_made;
        return m_fail ? nullptr : new TestClient(m_loginWorks);
    }
    const char* m_name;
    bool m_fail = false;
    bool m_loginWorks = true;
    int m_made = 0;
};

// Has no behaviour; tests recognise it by its address.
class PlainFactory : public IFactoryUnknown {};

class ComponentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        General::Infra::setPrintLogLevel(0);
        setClientClock(&testClock);
        setLastError(0);
    }
    // The pairs are removed whether or not the test registered them. A test that registers a new
    // pair must add it here, or the registry keeps a pointer to a destroyed local.
    void TearDown() override {
        CComponentHelper::unregisterComponentFactory("Client", "Remote");
        CComponentHelper::unregisterComponentFactory("Client", "Local");
        CComponentHelper::unregisterComponentFactory("Console", "Remote");
        CComponentHelper::unregisterComponentFactory("Console", "Other");
        setClientClock(nullptr);
    }
};

}  // namespace

// The client pointer starts as a non-null dummy, so finding null afterwards proves that the
// look-up wrote to it.
TEST_F(ComponentTest, ConsoleWithoutProviderGivesNullAndNoInterfaceError) {
    ClassID local{"Local"};
    IClient* client = reinterpret_cast<IClient*>(0x1);
    EXPECT_EQ(CComponentHelper::getComponentFactory("Console", &local, &localServerInfo, &client), nullptr);
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(getLastError(), kErrorNoInterface);
}

TEST_F(ComponentTest, RegisteredInterfaceWithoutTheClassGivesNoClassError) {
    PlainFactory other;
    ASSERT_TRUE(CComponentHelper::registerComponentFactory("Console", "Other", &other));
    ClassID local{"Local.Console"};
    EXPECT_EQ(CComponentHelper::getComponentFactory("Console", &local, &localServerInfo, nullptr), nullptr);
    EXPECT_EQ(getLastError(), kErrorNoClass);
    // The registry, too, matches only the part before the dot: "Other.Anything" finds the factory
    // registered as "Other".
    ClassID named{"Other.Anything"};
    EXPECT_EQ(CComponentHelper::getComponentFactory("Console", &named, &localServerInfo, nullptr), &other);
}

// The death check runs its statement in a child process, so the abort does not end the test
// program.
TEST_F(ComponentTest, NullReferencesAreZeroOrFatal) {
    EXPECT_EQ(release(nullptr), 0);
    EXPECT_EQ(addRef(nullptr), 0);
    EXPECT_DEATH(decreaseRefCount(nullptr), "object");
}

// Neither a client factory nor the console is registered. The error names the client factory,
// which shows that the client is sought before the interface.
TEST_F(ComponentTest, RemoteLookUpWithoutClientFactoryFails) {
    ClassID remote{"Remote"};
    ServerInfo server{"10.0.0.9", 80, "admin", nullptr, 0, nullptr};
    IClient* client = nullptr;
    EXPECT_EQ(CComponentHelper::getComponentFactory("Console", &remote, &server, &client), nullptr);
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(getLastError(), kErrorNoClientFactory);
}

// The second look-up has the same class and server, so it must return the first client instead of
// making another; m_made stays 1.
TEST_F(ComponentTest, RemoteLookUpLogsTheNewClientInAndSharesIt) {
    TestClientFactory clients("Remote");
    PlainFactory console;
    ASSERT_TRUE(CComponentHelper::registerComponentFactory("Client", "Remote", &clients));
    ASSERT_TRUE(CComponentHelper::registerComponentFactory("Console", "Remote", &console));
    ClassID remote{"Remote.Console"};
    ServerInfo server{"10.0.0.9", 80, "admin", nullptr, 0, nullptr};

    IClient* first = nullptr;
    EXPECT_EQ(CComponentHelper::getComponentFactory("Console", &remote, &server, &first), &console);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(clientIsLogined(first));
    EXPECT_EQ(CComponentHelper::currentClientValue(), first);
    EXPECT_TRUE(CClientInstanceList::instance()->contains(first));

    IClient* second = nullptr;
    EXPECT_EQ(CComponentHelper::getComponentFactory("Console", &remote, &server, &second), &console);
    EXPECT_EQ(second, first);
    EXPECT_EQ(clients.m_made, 1);
    // Logged in and not broken: no second login.
    EXPECT_EQ(static_cast<TestClient*>(first)->m_logins, 1);

    // Releasing down to one reference first avoids assuming how many the two look-ups left; the
    // last release must then destroy the client.
    int destroyed = TestClient::s_destroyed;
    while (getRefCount(first) > 1) {
        release(first);
    }
    release(first);
    EXPECT_EQ(TestClient::s_destroyed, destroyed + 1);
}

TEST_F(ComponentTest, AFailedLoginLeavesTheNewClientToTheIdleCheck) {
    TestClientFactory clients("Remote");
    clients.m_loginWorks = false;
    PlainFactory console;
    ASSERT_TRUE(CComponentHelper::registerComponentFactory("Client", "Remote", &clients));
    ASSERT_TRUE(CComponentHelper::registerComponentFactory("Console", "Remote", &console));
    ClassID remote{"Remote"};
    ServerInfo server{"10.0.0.10", 81, nullptr, nullptr, 0, nullptr};
    IClient* client = nullptr;
    EXPECT_EQ(CComponentHelper::getComponentFactory("Console", &remote, &server, &client), nullptr);
    EXPECT_EQ(client, nullptr);
    // The look-up released its reference; the list still holds the created client.
    IClient* listed = CClientInstanceList::instance()->findClientInstance(remote, server);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(getRefCount(listed), 1);
    EXPECT_TRUE(clientIsCreated(listed));
    int destroyed = TestClient::s_destroyed;
    // The last operation was at 1000 and the clock now reads 301001, so 300001 ms have passed, one
    // more than the limit.
    g_now += 300001;
    CClientInstanceList::instance()->removeIdleClientInstance(0);
    EXPECT_EQ(CClientInstanceList::instance()->findClientInstance(remote, server), nullptr);
    EXPECT_EQ(TestClient::s_destroyed, destroyed + 1);
    g_now = 1000;
}

TEST_F(ComponentTest, IdleCheckRemovesOnlyUnusedCreatedClients) {
    TestClientFactory clients("Remote");
    ASSERT_TRUE(CComponentHelper::registerComponentFactory("Client", "Remote", &clients));
    ClassID remote{"Remote"};
    // The registry returns its wrapper around the client factory, not the registered object, so
    // the cast is to the wrapper. Passing the local server keeps this look-up from making a client
    // itself.
    auto* wrap = static_cast<IClientFactoryWrap*>(
        CComponentHelper::getComponentFactory("Client", &remote, &localServerInfo, nullptr));
    ASSERT_NE(wrap, nullptr);
    ServerInfo idleServer{"10.0.0.20", 1, nullptr, nullptr, 0, nullptr};
    ServerInfo loggedServer{"10.0.0.21", 1, nullptr, nullptr, 0, nullptr};
    // Made with createAndMake because clients from create never count as idle.
    IClient* idle = wrap->createAndMake(idleServer);
    IClient* logged = wrap->createAndMake(loggedServer);
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(logged, nullptr);
    ASSERT_TRUE(clientLogin(logged));
    // createAndMake gave each a reference beyond the first; drop it, as a user that is done would.
    decreaseRefCount(idle);
    decreaseRefCount(logged);

    CClientInstanceList* list = CClientInstanceList::instance();
    // The clock has not moved since both clients were made, so nothing may be removed yet.
    list->removeIdleClientInstance(0);
    EXPECT_TRUE(list->contains(idle)) << "not idle for 300000 ms yet";

    g_now += 300001;
    list->removeIdleClientInstance(0);
    EXPECT_FALSE(list->contains(idle));
    EXPECT_TRUE(list->contains(logged)) << "a logged-in client is never idle";
    // The idle check will not remove a logged-in client, so the test gives up its last reference
    // here.
    release(logged);
    g_now = 1000;
}
