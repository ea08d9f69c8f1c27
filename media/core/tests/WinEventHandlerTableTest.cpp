/*
 * Checks how a table that keeps a list of handlers per window picks the one that takes a left
 * press. Dispatch asks the handlers for a bid and a rank; the highest bid wins, then the highest
 * rank, then the newest. The winner acts, and a nonzero result moves it to the back of the list
 * and tells the handlers who took the event. The fakes count these calls, and the tests read the
 * counters and the list order.
 */
#include "media/core/WinEventHandlerTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A handler that bids on left presses with the values a test gives it and records what it saw.
class FakeHandler : public Foundation::IWinEventHandler {
  public:
    FakeHandler(int bid, int rank, int action = 1, bool writes = true)
        : bid_(bid), rank_(rank), action_(action), writes_(writes) {}

    bool AcceptLButtonDown(int, WinEventArgs*, int* bid, int* rank) override {
        // With writes_ off the outputs keep what the table passed in, which lets a test see whose
        // values those are.
        if (writes_) {
            *bid = bid_;
            *rank = rank_;
        }
        return accepts;
    }
    // The returned action_ decides what follows: zero makes the table neither reorder nor notify.
    int OnLButtonDown(WinEventArgs*, int rank) override {
        ++actions;
        actionRank = rank;
        return action_;
    }
    bool IsActive() override { return active; }
    bool OnEventTaken(IWinEventHandler* taker, WinEventArgs*, int, int) override {
        takers.push_back(taker);
        return true;
    }

    bool accepts = true;
    bool active = true;
    int actions = 0;
    int actionRank = -1;
    std::vector<IWinEventHandler*> takers;

  private:
    int bid_;
    int rank_;
    int action_;
    bool writes_;
};

WinEventArgs Event(int kind, int window = 1) {
    WinEventArgs event{};
    event.kind = kind;
    event.windowKey = window;
    return event;
}

TEST(WinEventHandlerTableTest, HigherBidThenRankWins) {
    Avcore::WinEventHandlerTable table;
    FakeHandler low(1, 9), high(2, 0), higherRank(2, 1);
    // The winner is added in the middle, so its place in the list cannot explain the win. The rank
    // 9 of `low` does not help it, because bids are compared first.
    table.Add(1, &low);
    table.Add(1, &higherRank);
    table.Add(1, &high);
    WinEventArgs event = Event(5);
    EXPECT_TRUE(table.Dispatch(event));
    EXPECT_EQ(higherRank.actions, 1);
    EXPECT_EQ(higherRank.actionRank, 1);
    EXPECT_EQ(low.actions + high.actions, 0);
    // Everyone is told, and the taker becomes the newest.
    EXPECT_EQ(low.takers.size(), 1u);
    EXPECT_EQ(high.takers[0], &higherRank);
    EXPECT_EQ(table.HandlersOf(1).back(), &higherRank);
}

TEST(WinEventHandlerTableTest, TiesGoToTheNewerHandlerAndTheLastTaker) {
    Avcore::WinEventHandlerTable table;
    FakeHandler first(1, 1), second(1, 1);
    table.Add(1, &first);
    table.Add(1, &second);
    WinEventArgs event = Event(5);
    table.Dispatch(event);
    EXPECT_EQ(second.actions, 1);
    // Without this move `second` would win again, being both the later one added and the last
    // taker.
    table.Add(1, &first);  // added again: newest
    table.Dispatch(event);
    EXPECT_EQ(first.actions, 1);
}

TEST(WinEventHandlerTableTest, ZeroActionKeepsOrderAndTellsNobody) {
    Avcore::WinEventHandlerTable table;
    // The bid of 5 beats 1 although `first` is older. Its zero action still counts as handled, but
    // it stays at the front.
    FakeHandler first(5, 0, 0), second(1, 0);
    table.Add(1, &first);
    table.Add(1, &second);
    WinEventArgs event = Event(5);
    EXPECT_TRUE(table.Dispatch(event));
    EXPECT_EQ(first.actions, 1);
    EXPECT_TRUE(first.takers.empty());
    EXPECT_TRUE(second.takers.empty());
    EXPECT_EQ(table.HandlersOf(1).front(), &first);
}

TEST(WinEventHandlerTableTest, BidsCarryOverFromThePreviousHandler) {
    Avcore::WinEventHandlerTable table;
    // If the outputs were reset for each handler, `silent` would bid 0 and lose to 3.
    FakeHandler bidder(3, 2), silent(0, 0, 1, false);
    table.Add(1, &bidder);
    table.Add(1, &silent);  // accepts without writing: carries 3, 2 and is newer
    WinEventArgs event = Event(5);
    table.Dispatch(event);
    EXPECT_EQ(silent.actions, 1);
}

TEST(WinEventHandlerTableTest, KindsOutsideTheTableAndRefusals) {
    Avcore::WinEventHandlerTable table;
    FakeHandler handler(1, 1);
    table.Add(1, &handler);
    WinEventArgs other = Event(13);
    EXPECT_FALSE(table.Dispatch(other));
    // A window whose handlers all refuse gives false, while a window with no list at all gives
    // true.
    handler.accepts = false;
    WinEventArgs press = Event(5);
    EXPECT_FALSE(table.Dispatch(press));
    WinEventArgs unknownWindow = Event(5, 7);
    EXPECT_TRUE(table.Dispatch(unknownWindow));
}

TEST(WinEventHandlerTableTest, AddPrunesInactiveAndRemoveIsForgiving) {
    Avcore::WinEventHandlerTable table;
    FakeHandler dead(1, 1), alive(1, 1), other(1, 1);
    table.Add(1, &dead);
    // The handler goes inactive only after it was added, so the next Add for the window has to
    // drop it.
    dead.active = false;
    table.Add(1, &alive);
    EXPECT_EQ(table.HandlersOf(1), std::vector<Foundation::IWinEventHandler*>{&alive});
    // Removing from an unknown window, or a handler that is not listed, also answers true;
    // PruneDead on an unknown window answers false.
    EXPECT_TRUE(table.Remove(9, &alive));
    EXPECT_TRUE(table.Remove(1, &other));
    EXPECT_TRUE(table.Remove(1, &alive));
    EXPECT_TRUE(table.HandlersOf(1).empty());
    EXPECT_FALSE(table.PruneDead(9));
    WinEventArgs event = Event(5);
    EXPECT_TRUE(table.Dispatch(event));  // empty list
}

}  // namespace
