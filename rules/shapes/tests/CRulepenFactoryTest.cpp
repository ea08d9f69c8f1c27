// Shapes made by type name through the factory set: joined to their window and their player's
// draw signal, which owns them; Detach ends them once, also while their player draws them on its
// own thread. The type registry and the data manager.
#include "rules/shapes/CRulepenFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "rules/shapes/CRectangleShape.h"
#include "rules/shapes/ShapeTypeRegistry.h"
#include "rules/shapes/tests/ProbeShape.h"
#include "rules/shapes/tests/RulepenHost.h"

namespace {

using Rulepen::CRulepen;
using RulepenTesting::ProbeShape;

constexpr int kNode = 2;
constexpr int kPlayer = 11;

class CRulepenFactoryTest : public RulepenTesting::RulepenHost {
  protected:
    void SetUp() override {
        RulepenHost::SetUp();
        RulepenTesting::RegisterProbeShape();
        AddWindow(kNode, kPlayer, wpRect{0, 0, 704, 576});
        ProbeShape::deletions = 0;
    }

    ProbeShape* CreateProbe(int player = kPlayer) {
        return static_cast<ProbeShape*>(Create("TestProbe", kNode, player));
    }
    bool IsHandlerOf(int node, CRulepen* shape) {
        for (Foundation::IWinEventHandler* handler : display_.table.HandlersOf(node)) {
            if (handler == static_cast<Foundation::IWinEventHandler*>(shape)) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(CRulepenFactoryTest, BothRectangleNamesMakeRectanglesJoinedToWindowAndDrawSignal) {
    ASSERT_FALSE(factorySet_->CreateShape.empty());
    int owners = 0;
    for (const char* name : {"Rect", "Rectangle"}) {
        CRulepen* shape = Create(name, kNode, kPlayer);
        EXPECT_EQ(players_.ownersGiven, ++owners) << name;
        ASSERT_NE(shape, nullptr) << name;
        EXPECT_NE(dynamic_cast<Rulepen::CRectangleShape*>(shape), nullptr) << name;
        EXPECT_EQ(shape->NodeIndex(), kNode);
        EXPECT_EQ(shape->PlayerID(), kPlayer);
        EXPECT_EQ(shape->ShapeID(), 0);
        EXPECT_TRUE(IsHandlerOf(kNode, shape)) << name;
        EXPECT_EQ(players_.Connections(kPlayer), 1u) << name;
        shape->Detach();
        EXPECT_FALSE(IsHandlerOf(kNode, shape)) << name;
        EXPECT_EQ(players_.Connections(kPlayer), 0u) << name;
    }
}

TEST_F(CRulepenFactoryTest, UnknownNameGivesNullAndLeavesNoTrace) {
    const size_t types = Rulepen::ShapeTypeRegistry::Instance().Count();
    EXPECT_EQ(factorySet_->CreateShape("rectangle", kNode, kPlayer, nullptr), nullptr);
    EXPECT_EQ(factorySet_->CreateShape(nullptr, kNode, kPlayer, nullptr), nullptr);
    EXPECT_EQ(Rulepen::ShapeTypeRegistry::Instance().Count(), types);
    EXPECT_FALSE(Rulepen::ShapeTypeRegistry::Instance().IsRegistered("rectangle"));
    EXPECT_TRUE(display_.table.HandlersOf(kNode).empty());
    EXPECT_EQ(players_.Connections(kPlayer), 0u);
    EXPECT_FALSE(dataMgr_->HasSignal(0));
}

TEST_F(CRulepenFactoryTest, RegisteringANameAgainKeepsTheLaterCreator) {
    Rulepen::ShapeTypeRegistry& registry = Rulepen::ShapeTypeRegistry::Instance();
    registry.Register("TestTwice", &Rulepen::CreateShapeOf<Rulepen::CRectangleShape>);
    registry.Register("TestTwice", &Rulepen::CreateShapeOf<ProbeShape>);
    CRulepen* shape = Create("TestTwice", kNode, kPlayer);
    EXPECT_NE(dynamic_cast<ProbeShape*>(shape), nullptr);
    shape->Detach();
}

TEST_F(CRulepenFactoryTest, DetachDeletesTheShapeOnce) {
    ProbeShape* shape = CreateProbe();
    shape->Detach();
    EXPECT_EQ(ProbeShape::deletions.load(), 1);
    players_.Draw(kPlayer, kNode);
    RunPosted();
    EXPECT_EQ(ProbeShape::deletions.load(), 1);
}

TEST_F(CRulepenFactoryTest, WithoutADrawSignalDetachDeletesTheShapeItself) {
    ProbeShape* unplayed = CreateProbe(kPlayer + 40);  // a player that has no draw signal
    unplayed->Detach();
    EXPECT_EQ(ProbeShape::deletions.load(), 1);

    playerSet_->ConnectDraw.clear();
    ProbeShape* unconnected = CreateProbe();
    unconnected->Detach();
    EXPECT_EQ(ProbeShape::deletions.load(), 2);
}

// The player draws the shape on its own thread; Detach comes while that draw runs. The shape lives
// until the draw returns and is then deleted on the component thread; when the host has no loop left
// by then (a page torn down as the program ends) and releases the task unrun, it goes all the same.
TEST_F(CRulepenFactoryTest, DetachDuringADrawDeletesAfterTheDrawOnTheComponentThread) {
    for (const bool loopLeft : {true, false}) {
        SCOPED_TRACE(loopLeft ? "the component thread runs the deletion" : "the host releases it unrun");
        ProbeShape::deletions = 0;
        ProbeShape* shape = CreateProbe();
        shape->Refresh();
        std::mutex mutex;
        std::condition_variable changed;
        bool drawing = false;
        bool detached = false;
        shape->onDraw = [&] {
            std::unique_lock<std::mutex> lock(mutex);
            drawing = true;
            changed.notify_all();
            changed.wait(lock, [&] { return detached; });
        };
        std::thread player([this] { players_.Draw(kPlayer, kNode); });
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return drawing; });
        }
        shape->Detach();
        EXPECT_EQ(ProbeShape::deletions.load(), 0);
        {
            std::lock_guard<std::mutex> lock(mutex);
            detached = true;
        }
        changed.notify_all();
        player.join();
        EXPECT_EQ(ProbeShape::deletions.load(), 0);
        EXPECT_EQ(PostedCount(), 1u);
        if (loopLeft) {
            RunPosted();
        } else {
            posted_.ReleaseUnrun();
        }
        EXPECT_EQ(ProbeShape::deletions.load(), 1);
    }
}

// A drag on the component thread while the player draws the rectangle without pause, then Detach
// while it still draws (run under ThreadSanitizer).
TEST_F(CRulepenFactoryTest, DragWhileThePlayerDrawsThenDetach) {
    CRulepen* shape = Create("Rectangle", kNode, kPlayer);
    shape->Init("Region", "", R"({"LineThickness":1})");
    std::atomic<bool> stop{false};
    std::thread player([this, &stop] {
        while (!stop.load()) {
            players_.Draw(kPlayer, kNode);
        }
    });
    display_.Send(kNode, 5, 100, 100);
    for (int step = 0; step < 200; ++step) {
        display_.Send(kNode, 10, 110 + step, 105 + step / 2);
    }
    // The rest of the drag overlaps drawing for sure once the player has drawn the rubber band.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (render_.Calls().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    display_.Send(kNode, 6, 310, 205);
    display_.Send(kNode, 5, 200, 150);
    for (int step = 0; step < 200; ++step) {
        display_.Send(kNode, 10, 200 + step % 50, 150 + step % 30);
    }
    display_.Send(kNode, 6, 220, 160);
    EXPECT_EQ(shape->EditState(), 9);
    shape->Detach();
    stop = true;
    player.join();
    RunPosted();
    EXPECT_EQ(players_.Connections(kPlayer), 0u);
    EXPECT_FALSE(render_.Calls().empty());
}

TEST_F(CRulepenFactoryTest, DataManagerSignalsByShapeID) {
    struct Listener {
        int calls = 0;
        CRulepen* shape = nullptr;
        int preState = 0;
        int curState = 0;
        void Heard(CRulepen* s, int pre, int cur) {
            ++calls;
            shape = s;
            preState = pre;
            curState = cur;
        }
    } listener;
    const Rulepen::CRulepenDataMgr::Handler handler(&listener, &Listener::Heard);
    EXPECT_FALSE(dataMgr_->Emit(5, nullptr, 4));
    EXPECT_TRUE(dataMgr_->Disconnect(5, handler));
    EXPECT_FALSE(dataMgr_->HasSignal(5));

    EXPECT_TRUE(dataMgr_->Connect(5, handler));
    auto* marker = reinterpret_cast<CRulepen*>(&listener);
    EXPECT_TRUE(dataMgr_->Emit(5, marker, 4));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.shape, marker);
    EXPECT_EQ(listener.preState, 4);
    EXPECT_EQ(listener.curState, 3);
    EXPECT_TRUE(dataMgr_->Disconnect(5, handler));
    EXPECT_FALSE(dataMgr_->HasSignal(5)) << "the last handler takes the signal with it";
    EXPECT_FALSE(dataMgr_->Emit(5, marker, 5));
    EXPECT_EQ(listener.calls, 1);
}

// Every calibration-area number once subscribed keeps no entry after its last handler goes, also
// when that handler leaves while its own signal calls it.
TEST_F(CRulepenFactoryTest, DataManagerDropsAKeyWithItsLastHandler) {
    struct Listener {
        Rulepen::CRulepenDataMgr* manager = nullptr;
        unsigned key = 0;
        int calls = 0;
        void Stay(CRulepen*, int, int) { ++calls; }
        void Leave(CRulepen*, int, int) {
            ++calls;
            manager->Disconnect(key, Rulepen::CRulepenDataMgr::Handler(this, &Listener::Leave));
        }
    } listener{dataMgr_, 7};
    const Rulepen::CRulepenDataMgr::Handler stay(&listener, &Listener::Stay);
    const Rulepen::CRulepenDataMgr::Handler leave(&listener, &Listener::Leave);
    for (unsigned key = 100; key < 200; ++key) {
        ASSERT_TRUE(dataMgr_->Connect(key, stay));
        ASSERT_TRUE(dataMgr_->Disconnect(key, stay));
        EXPECT_FALSE(dataMgr_->HasSignal(key)) << key;
    }

    ASSERT_TRUE(dataMgr_->Connect(7, stay));
    ASSERT_TRUE(dataMgr_->Connect(7, leave));
    ASSERT_TRUE(dataMgr_->Disconnect(7, stay));
    EXPECT_TRUE(dataMgr_->HasSignal(7)) << "one handler is left";
    EXPECT_TRUE(dataMgr_->Emit(7, nullptr, 4));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FALSE(dataMgr_->HasSignal(7)) << "the last handler left during the emit";
    EXPECT_FALSE(dataMgr_->Emit(7, nullptr, 4));
    EXPECT_EQ(listener.calls, 1);
}

}  // namespace
