// The IHttpSvrSet control object: fills slots 0 to 2 on "InterfaceInstantiationSignal" and runs
// servers through them.
#include <gtest/gtest.h>

#include <string>

#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "infra/net/CNetThread.h"
#include "interfaces/IHttpSvrSet.h"
#include "platform/RunFolder.h"
#include "webservice/CHttpSvrCtrl.h"
#include "webservice/tests/TestClient.h"

namespace HttpServer {
namespace {

// The two context slots the object uses: a signal connection and the interface lookup.
class FakeHost {
  public:
    // The set starts zero-filled, so its slots are empty until the control object fills them; the
    // test checks them before and after the signal.
    FakeHost() : set_(Foundation::MakeZeroFilledShared<Partsdeck::IHttpSvrSet>()) {
        context_.ConnectSignal = fastdelegate::MakeDelegate(this, &FakeHost::Connect);
        context_.GetInterface = fastdelegate::MakeDelegate(this, &FakeHost::Get);
    }
    // Accepts one signal name and a handler of one delegate type, and refuses the rest with false.
    // The delegate is copied out of the caller's Any, so FireInstantiation can call it later.
    bool Connect(const char* name, Foundation::Any* handler) {
        if (std::string(name) != "InterfaceInstantiationSignal" || handler == nullptr) {
            return false;
        }
        auto* delegate = Foundation::any_cast<fastdelegate::FastDelegate0<>>(handler);
        if (delegate == nullptr) {
            return false;
        }
        instantiation_ = *delegate;
        return true;
    }
    Foundation::Any Get(const char* objectName, const char* typeName) {
        // The type name is compared as text, so the leading "struct " is part of the match.
        // Another name gets an empty Any.
        if (std::string(objectName).empty() && std::string(typeName) == "struct Partsdeck::IHttpSvrSet") {
            return Foundation::Any(set_);
        }
        return Foundation::Any();
    }
    void FireInstantiation() { instantiation_(); }

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> set_;
    fastdelegate::FastDelegate0<> instantiation_;
};

TEST(CHttpSvrCtrlTest, FillsTheSetAndRunsServersThroughIt) {
    General::NetFramework::CNetThread::CreateThreadPool(4, false);
    FakeHost host;
    {
        // The inner scope ends the control's life before the host's, so the set can still be
        // looked at afterwards.
        CHttpSvrCtrl control(&host.context_);
        ASSERT_FALSE(host.instantiation_.empty());
        EXPECT_TRUE(host.set_->start.empty());
        host.FireInstantiation();
        ASSERT_FALSE(host.set_->start.empty());
        // Only part of the set is filled: getPort stays empty even after the signal.
        EXPECT_TRUE(host.set_->getPort.empty());

        // Port 0 leaves the choice to the system; starting again on the port it returned gives
        // that port back and is no error.
        const int port = host.set_->start("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        EXPECT_EQ(host.set_->start("127.0.0.1", port), port);
        const platform::RunFolder root("http-root");
        EXPECT_EQ(host.set_->setRootPath(port, root.Path().c_str()), 1);
        EXPECT_EQ(host.set_->setRootPath(port + 1, root.Path().c_str()), 0);
        TestClient client(port);
        client.Send("GET /missing.jpg HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
        auto head = client.ReadUntil("\r\n\r\n");
        ASSERT_TRUE(head);
        EXPECT_EQ(head->rfind("HTTP/1.1 404 Resource Not Found", 0), 0u);
        EXPECT_TRUE(host.set_->stop(port));
        // Stopping a port that is already stopped succeeds too.
        EXPECT_TRUE(host.set_->stop(port));
        EXPECT_TRUE(client.WaitClosed(3000));
    }
    // The destroyed control must have emptied its slots, or the set would keep delegates into a
    // dead object. The reactor ends only after that.
    EXPECT_TRUE(host.set_->start.empty());
    General::NetFramework::CNetThread::DestroyThreadPool();
}

}  // namespace
}  // namespace HttpServer
