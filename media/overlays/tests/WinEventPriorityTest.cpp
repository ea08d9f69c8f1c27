// The priorities window operators bid with, as the window's handler table settles them: the first
// value decides, then the second, then the more recent winner (or the newer handler).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "media/core/WinEventHandlerTable.h"

namespace {

// What one operator answers when asked and when it wins.
struct Bid {
    bool accepts = true;
    bool writes = true;  // false: accepts without writing, keeping the previous handler's values
    int first = 0;
    int second = 0;
    int taken = 1;  // what the On operation answers
};

class BiddingOperator : public Foundation::IWinEventHandler {
  public:
    explicit BiddingOperator(Bid bid) : bid(bid) {}

    // The values are written even when the operator refuses, so a refused bid of 9, 9 still
    // reaches the table's variables.
    bool AcceptLButtonDown(int, WinEventArgs*, int* first, int* second) override {
        if (bid.writes) {
            *first = bid.first;
            *second = bid.second;
        }
        return bid.accepts;
    }
    // Counts the call itself, so a win that answers 0 is still a win here.
    int OnLButtonDown(WinEventArgs*, int second) override {
        ++wins;
        receivedSecond = second;
        return bid.taken;
    }

    Bid bid;
    int wins = 0;
    int receivedSecond = -1;
};

struct PriorityCase {
    const char* name;
    std::vector<Bid> operators;  // joined in this order
    int earlierWinner;           // wins one event alone before the one under test; -1 for none
    int expectedWinner;          // -1: nobody takes the event
};

void PrintTo(const PriorityCase& c, std::ostream* out) {
    *out << c.name;
}

class WinEventPriorityTest : public ::testing::TestWithParam<PriorityCase> {};

// Each press goes to the operator expected to win and to no other.
TEST_P(WinEventPriorityTest, TheRightOperatorTakesThePress) {
    const PriorityCase& c = GetParam();
    Avcore::WinEventHandlerTable table;
    std::vector<std::unique_ptr<BiddingOperator>> operators;
    for (const Bid& bid : c.operators) {
        // The table gets plain pointers, so each operator is allocated on its own and keeps its
        // address while the vector grows.
        operators.push_back(std::make_unique<BiddingOperator>(bid));
        table.Add(1, operators.back().get());
    }
    WinEventArgs press{};
    press.kind = 5;
    press.windowKey = 1;
    if (c.earlierWinner >= 0) {
        BiddingOperator& earlier = *operators[c.earlierWinner];
        const Bid kept = earlier.bid;
        // A bid of 99, 99 makes this operator win one press ahead of time. Its own taken answer is
        // kept, since that decides whether the win counts in later ties; afterwards bid and
        // counter are put back.
        earlier.bid = Bid{true, true, 99, 99, kept.taken};
        table.Dispatch(press);
        ASSERT_EQ(earlier.wins, 1);
        earlier.bid = kept;
        earlier.wins = 0;
    }
    table.Dispatch(press);
    for (size_t i = 0; i < operators.size(); ++i) {
        const bool winner = static_cast<int>(i) == c.expectedWinner;
        EXPECT_EQ(operators[i]->wins, winner ? 1 : 0) << "operator " << i;
        // Silent operators are left out: their bid.second is 0, while they compete with the value
        // left by the operator before them.
        if (winner && operators[i]->bid.writes) {
            EXPECT_EQ(operators[i]->receivedSecond, operators[i]->bid.second) << "the winner's second value";
        }
    }
}

// In ValuesAreNotResetBetweenOperators the silent third operator finds the 1, 1 of the second, not
// the best bid of 5, 5; with 5, 5 it would win the tie as the newest. Two cases differ only in the
// earlier winner's answer: with 1 it wins the next tie, with 0 the newer operator does.
INSTANTIATE_TEST_SUITE_P(
    Rules, WinEventPriorityTest,
    ::testing::Values(
        PriorityCase{"FirstValueDecides", {{true, true, 4, 6}, {true, true, 5, 0}}, -1, 1},
        PriorityCase{"ThenTheSecondValue", {{true, true, 4, 6}, {true, true, 4, 5}}, -1, 0},
        PriorityCase{"FullTieGoesToTheNewerOperator", {{true, true, 4, 6}, {true, true, 4, 6}}, -1, 1},
        PriorityCase{"FullTieGoesToTheMostRecentWinner", {{true, true, 4, 6}, {true, true, 4, 6}}, 0, 0},
        PriorityCase{
            "AWinThatTookNothingGivesNoNewNumber", {{true, true, 4, 6, 0}, {true, true, 4, 6}}, 0, 1},
        PriorityCase{"RefusalsDoNotCountWhateverTheyBid", {{false, true, 9, 9}, {true, true, 1, 1}}, -1, 1},
        PriorityCase{"ValuesAreNotResetBetweenOperators",
                     {{true, true, 5, 5}, {true, true, 1, 1}, {true, false}},
                     -1,
                     0},
        PriorityCase{
            "SilentOperatorInheritsAndWinsTheTieAsNewer", {{true, true, 3, 2}, {true, false}}, -1, 1},
        PriorityCase{"RectangleSelectorOverRuleShapeBody", {{true, true, 4, 5}, {true, true, 4, 6}}, -1, 1},
        PriorityCase{"NobodyAccepts", {{false}, {false}}, -1, -1}),
    [](const ::testing::TestParamInfo<PriorityCase>& info) { return std::string(info.param.name); });

}  // namespace
