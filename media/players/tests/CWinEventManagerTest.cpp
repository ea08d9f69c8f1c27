/*
 * Checks how window events travel from QueueWinEvent() through a ring to the handlers registered
 * for their window key. Among those handlers the highest bid gets the event. The tests either let
 * dispatch happen at once or hold the host's tasks so that events pile up, and they also cover
 * growth of the ring, events queued from inside a handler, and the release of the manager.
 */
#include "media/players/CWinEventManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/core/IWinEventHandler.h"
#include "media/players/tests/WindowsHost.h"

namespace {

// Takes left presses with a fixed bid and records the order of what it handled.
class Recorder : public Foundation::IWinEventHandler {
  public:
    explicit Recorder(int bid) : bid_(bid) {}
    bool AcceptLButtonDown(int, WinEventArgs*, int* primary, int*) override {
        *primary = bid_;
        return true;
    }
    int OnLButtonDown(WinEventArgs* event, int) override {
        // The x value serves as the event's label, so the list shows both which events came and
        // their order.
        handled.push_back(event->x);
        return 1;
    }
    std::vector<int> handled;

  private:
    int bid_;
};

WinEventArgs Press(int windowKey, int x) {
    WinEventArgs event;
    std::memset(&event, 0, sizeof(event));
    // Kind 5 is the left press that reaches AcceptLButtonDown and OnLButtonDown; the other fields
    // stay zero.
    event.kind = 5;
    event.windowKey = windowKey;
    event.x = x;
    return event;
}

class CWinEventManagerTest : public WindowsTesting::WindowsHost {
  protected:
    void SetUp() override {
        WindowsHost::SetUp();
        manager_ = Load<Avcore::CWinEventManager>();
        StartUp();
    }
    Avcore::CWinEventManager* manager_ = nullptr;
};

TEST_F(CWinEventManagerTest, QueuedEventOnTheComponentThreadReachesTheBestHandlerAtOnce) {
    Recorder low(1);
    Recorder high(3);
    ASSERT_TRUE(winEvents_->RegisterWinEventHandler(4, &low));
    ASSERT_TRUE(winEvents_->RegisterWinEventHandler(4, &high));
    WinEventArgs event = Press(4, 17);
    EXPECT_TRUE(winEvents_->QueueWinEvent(&event));
    EXPECT_EQ(high.handled, std::vector<int>{17});
    EXPECT_TRUE(low.handled.empty());
    EXPECT_EQ(manager_->Pending(), 0);

    // With the higher bid gone, the same event now goes to the handler that lost before.
    EXPECT_TRUE(winEvents_->UnregisterWinEventHandler(4, &high));
    winEvents_->QueueWinEvent(&event);
    EXPECT_EQ(low.handled, std::vector<int>{17});
}

TEST_F(CWinEventManagerTest, EventsOfAWindowWithoutHandlersGoToNobody) {
    Recorder handler(1);
    winEvents_->RegisterWinEventHandler(1, &handler);
    WinEventArgs event = Press(2, 5);
    winEvents_->QueueWinEvent(&event);
    EXPECT_TRUE(handler.handled.empty());
    EXPECT_TRUE(manager_->DispatchOne());  // an empty ring changes nothing
}

TEST_F(CWinEventManagerTest, AFullRingGrowsAndKeepsTheOrder) {
    Recorder handler(1);
    winEvents_->RegisterWinEventHandler(9, &handler);
    // Held tasks keep the queued events in the ring until RunHeldTasks().
    holdTasks_ = true;
    // Start past the ring's beginning so the waiting events wrap around its end.
    for (int i = 0; i < 10; ++i) {
        WinEventArgs event = Press(9, -1);
        winEvents_->QueueWinEvent(&event);
    }
    RunHeldTasks();
    handler.handled.clear();
    for (int i = 0; i < 1023; ++i) {
        WinEventArgs event = Press(9, i);
        winEvents_->QueueWinEvent(&event);
    }
    EXPECT_EQ(manager_->Capacity(), 1024);
    // At 1023 waiting events the capacity is still 1024. One more doubles it, so the ring grows
    // before its last slot would be filled.
    WinEventArgs last = Press(9, 1023);
    winEvents_->QueueWinEvent(&last);
    EXPECT_EQ(manager_->Capacity(), 2048);
    EXPECT_EQ(manager_->Pending(), 1024);
    RunHeldTasks();
    ASSERT_EQ(handler.handled.size(), 1024u);
    for (int i = 0; i < 1024; ++i) {
        // Growing has to carry the wrapped part over behind the older events; a wrong join would
        // show here as a jump in the numbers.
        ASSERT_EQ(handler.handled[static_cast<size_t>(i)], i);
    }
}

// A handler that queues another event while it handles one.
class Requeuer : public Recorder {
  public:
    Requeuer(Partsdeck::IWinEventManagerSet& set) : Recorder(1), set_(set) {}
    int OnLButtonDown(WinEventArgs* event, int rank) override {
        Recorder::OnLButtonDown(event, rank);
        // Only the event with x = 1 queues another, so the chain ends with x = 2.
        if (event->x == 1) {
            WinEventArgs next = Press(event->windowKey, 2);
            set_.QueueWinEvent(&next);
        }
        return 1;
    }

  private:
    Partsdeck::IWinEventManagerSet& set_;
};

TEST_F(CWinEventManagerTest, AnEventQueuedByAHandlerIsDispatchedOnceAfterIt) {
    Requeuer handler(*winEvents_);
    winEvents_->RegisterWinEventHandler(3, &handler);
    WinEventArgs event = Press(3, 1);
    winEvents_->QueueWinEvent(&event);
    // Exactly two entries: the inner event is neither lost nor handled again when the outer
    // dispatch goes on.
    EXPECT_EQ(handler.handled, (std::vector<int>{1, 2}));
}

}  // namespace

namespace {

// A component released after the manager (as the display is at the host's exit) unregisters its
// handlers through the set: it finds no functions rather than ones into the freed manager.
TEST_F(CWinEventManagerTest, ReleasingTheManagerLeavesNoFunctionsBehind) {
    ASSERT_FALSE(winEvents_->UnregisterWinEventHandler.empty());
    // Frees the manager, so manager_ must not be used after this; the set itself is still there to
    // be looked at.
    registries_.ClearInterfaces();
    EXPECT_TRUE(winEvents_->RegisterWinEventHandler.empty());
    EXPECT_TRUE(winEvents_->UnregisterWinEventHandler.empty());
    EXPECT_TRUE(winEvents_->QueueWinEvent.empty());
}

}  // namespace
