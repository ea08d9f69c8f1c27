// The client factory and the Digest object as components: Portico.so creates them through its
// LoadImplObjects, they fill their sets on "InterfaceInstantiationSignal", and a client made through
// the set carries a request.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/SharedPtr.h"
#include "interfaces/IEncryptionAlgorithmSet.h"
#include "interfaces/IHttpClientFactorySet.h"
#include "webservice/client/CHttpClientFactory.h"
#include "webservice/client/tests/ClientCaller.h"
#include "webservice/client/tests/LoopbackHttpServer.h"

namespace HttpServer {
namespace {

using HttpClientTesting::Caller;
using HttpClientTesting::LoopbackHttpServer;
using HttpClientTesting::OkReply;
using HttpClientTesting::Reply;

// With a null context the factory has no pool to draw on, and it must answer with a null client.
TEST(CHttpClientFactoryTest, NoClientWithoutTheNetworkPool) {
    CHttpClientFactory factory(nullptr);
    EXPECT_EQ(factory.createHttpClient(Partsdeck::IHttpClient::Tcp), nullptr);
}

// Loads the real library and plays its host. SetUp must register the signal and the empty sets
// before the library is initialised and loaded, and emit the signal last; each test then looks at
// what the library put into the registries and sets.
class PorticoClientSetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // RTLD_NOW resolves every function symbol here, so a missing one fails with the dlerror()
        // text and not at some later call.
        library_ = dlopen(PORTICO_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto init = reinterpret_cast<InitModuleFn>(dlsym(library_, "InitModule"));
        auto load = reinterpret_cast<LoadImplObjectsFn>(dlsym(library_, "LoadImplObjects"));
        // Kept in a member because TearDown needs it too.
        clear_ = reinterpret_cast<ClearModuleFn>(dlsym(library_, "ClearModule"));
        ASSERT_TRUE(init && load && clear_);

        registries_.FillContext(context_);
        registries_.Signals().RegisterSignal("InterfaceInstantiationSignal", &interfaceInstantiation_);
        factorySet_ = RegisterEmpty<Partsdeck::IHttpClientFactorySet>();
        digestSet_ = RegisterEmpty<Partsdeck::IEncryptionAlgorithmSet>();
        ASSERT_TRUE(init(&context_));
        ASSERT_TRUE(load(&context_, ""));
        interfaceInstantiation_.Emit();
    }

    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so clear_ may still be
        // null here.
        if (clear_ != nullptr) {
            clear_(&context_);
        }
        registries_.ClearInterfaces();
    }

    // Registers a set under the empty name and its type's key, and returns a pointer to it so that
    // the test can inspect the set the library fills.
    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty() {
        auto set = Foundation::MakeZeroFilledShared<Set>();
        Foundation::Any holder(set);
        registries_.Interfaces().RegisterInterface("", Foundation::TypeNameKey<Set>(), &holder);
        return set;
    }

    void* library_ = nullptr;
    ClearModuleFn clear_ = nullptr;
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    // Registered by address in SetUp, so it has to live as long as the fixture and cannot be a
    // local there.
    Foundation::CSignal0<> interfaceInstantiation_;
    Foundation::CSharedPtr<Partsdeck::IHttpClientFactorySet> factorySet_;
    Foundation::CSharedPtr<Partsdeck::IEncryptionAlgorithmSet> digestSet_;
};

TEST_F(PorticoClientSetsTest, ObjectsAreRegisteredUnderTheirNames) {
    EXPECT_TRUE(registries_.Interfaces().HasInterface("", "class HttpServer::CHttpClientFactory"));
    EXPECT_TRUE(registries_.Interfaces().HasInterface("Protocol3", "class HttpServer::CEncryptionAlgorithm"));
}

// Makes the call through the function that the loaded library put into the set, so the library's
// own code computes the response.
TEST_F(PorticoClientSetsTest, DigestSetGivesTheRfc2617Response) {
    ASSERT_FALSE(digestSet_->calcDigestResponse.empty());
    EXPECT_STREQ(
        digestSet_->calcDigestResponse("Mufasa", "Circle Of Life", "/dir/index.html", "testrealm@host.com",
                                       "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b"),
        "6629fae49393a05397450978507c4ef1");
}

TEST_F(PorticoClientSetsTest, ClientFromTheSetCarriesARequest) {
    ASSERT_FALSE(factorySet_->createHttpClient.empty());
    // The server is already listening when its constructor returns, so port() can be used for
    // connecting straight away.
    LoopbackHttpServer server([](const std::string&) { return Reply{OkReply("ok")}; });
    // There is no Content-Length, so the server takes the request as complete at the blank line.
    Caller caller("GET /index.html HTTP/1.0\r\n\r\n");
    Partsdeck::IHttpClient* client = factorySet_->createHttpClient(Partsdeck::IHttpClient::Tcp);
    ASSERT_NE(client, nullptr);
    caller.attach(*client);
    ASSERT_TRUE(client->connect("127.0.0.1", server.port()));
    const auto result = caller.waitResult();
    // Closed before the assertions, which may leave the test early, and before caller, to which
    // the client's callbacks point, goes out of scope.
    client->close();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, 0);
    EXPECT_EQ(caller.reply(), OkReply("ok"));
}

}  // namespace
}  // namespace HttpServer
