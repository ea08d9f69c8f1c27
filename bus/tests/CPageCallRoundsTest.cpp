// The page calls' rounds on the component thread, driven by hand: what a post would start runs
// when the test says so.
#include "bus/CPageCallRounds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class CPageCallRoundsTest : public ::testing::Test {
  protected:
    CPageCallRounds rounds_{[this] {
                                ++posts_;
                                return postable_;
                            },
                            [this] { return othersWaiting_; }};
    std::vector<std::string> ran_;
    int posts_ = 0;
    bool postable_ = true;
    bool othersWaiting_ = false;

    std::shared_ptr<CPageCallRounds::Page> Page(const std::string& name) {
        return rounds_.AddPage([this, name](PageCall& call) { ran_.push_back(name + call.text); });
    }
    void QueueFromAnotherThread(const std::shared_ptr<CPageCallRounds::Page>& page, int first, int last) {
        std::thread([&] {
            for (int call = first; call <= last; ++call) {
                EXPECT_TRUE(rounds_.Queue(page, std::to_string(call), false));
            }
        }).join();
    }
};

TEST_F(CPageCallRoundsTest, EachPageHasAFewCallsAnsweredPerRoundInTheOrderItSentThem) {
    static_assert(CPageCallRounds::kCallsPerRound == 4);
    auto stuck = Page("a");
    auto other = Page("b");
    QueueFromAnotherThread(stuck, 1, 14);
    QueueFromAnotherThread(other, 1, 6);
    EXPECT_EQ(posts_, 2);  // once for each page whose queue was empty
    rounds_.RunRounds();
    EXPECT_EQ(ran_, (std::vector<std::string>{"a1", "a2", "a3", "a4", "b1", "b2", "b3", "b4", "a5", "a6", "a7",
                                              "a8", "b5", "b6", "a9", "a10", "a11", "a12", "a13", "a14"}));
}

TEST_F(CPageCallRoundsTest, CallsThatComeWhileThePageWaitsJoinItsTurnWithoutAnotherPost) {
    auto page = Page("a");
    QueueFromAnotherThread(page, 1, 3);
    EXPECT_EQ(posts_, 1);
    rounds_.RunRounds();
    QueueFromAnotherThread(page, 4, 4);
    EXPECT_EQ(posts_, 2);  // empty again: the next call needs a run of the rounds
    rounds_.RunRounds();
    EXPECT_EQ(ran_, (std::vector<std::string>{"a1", "a2", "a3", "a4"}));
}

TEST_F(CPageCallRoundsTest, OtherMessagesOfTheComponentThreadComeBetweenRounds) {
    auto page = Page("a");
    QueueFromAnotherThread(page, 1, 6);
    othersWaiting_ = true;
    rounds_.RunRounds();
    EXPECT_EQ(ran_.size(), CPageCallRounds::kCallsPerRound);
    EXPECT_EQ(posts_, 2);  // the rest goes on behind the other messages
    othersWaiting_ = false;
    rounds_.RunRounds();
    EXPECT_EQ(ran_.size(), 6u);
    EXPECT_EQ(ran_.back(), "a6");
}

TEST_F(CPageCallRoundsTest, ATaskRunsRoundsForItsSliceAndLeavesTheRestToAnotherTask) {
    // Calls that take the whole slice between them: the task ends after its round.
    auto page = rounds_.AddPage([this](PageCall& call) {
        ran_.push_back(call.text);
        std::this_thread::sleep_for(std::chrono::milliseconds(CPageCallRounds::kTaskSliceMs / 4 + 1));
    });
    QueueFromAnotherThread(page, 1, 12);
    rounds_.RunRounds();
    EXPECT_EQ(ran_.size(), CPageCallRounds::kCallsPerRound);
    EXPECT_EQ(posts_, 2);  // the rest goes on in a task of its own
    rounds_.RunRounds();
    rounds_.RunRounds();
    EXPECT_EQ(ran_.size(), 12u);
    EXPECT_EQ(ran_.back(), "12");
}

// A large call queued from another thread reaches the component thread parsed, counted by its
// text's size; a small one, one that does not parse and one read on the component thread come as text.
TEST_F(CPageCallRoundsTest, ALargeCallIsParsedByTheThreadThatQueuesIt) {
    struct Seen {
        bool parsed;
        std::size_t textBytes;
        std::size_t bytes;
    };
    std::vector<Seen> seen;
    auto page = rounds_.AddPage(
        [&seen](PageCall& call) { seen.push_back({call.parsed.has_value(), call.text.size(), call.bytes}); });
    const std::string large =
        R"({"method":"WriteFile","params":{"data":")" + std::string(PageCall::kParsedAheadBytes, 'x') + R"("},"id":1})";
    const std::string damaged = large.substr(0, large.size() - 1);
    std::thread([&] {
        EXPECT_TRUE(rounds_.Queue(page, large, false));
        EXPECT_TRUE(rounds_.Queue(page, damaged, false));
        EXPECT_TRUE(rounds_.Queue(page, R"({"method":"GetVersion","params":{},"id":2})", false));
    }).join();
    rounds_.RunRounds();
    EXPECT_TRUE(rounds_.Queue(page, large, true));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].parsed);
    EXPECT_EQ(seen[0].textBytes, 0u) << "the text is let go once parsed";
    EXPECT_EQ(seen[0].bytes, large.size());
    EXPECT_FALSE(seen[1].parsed);
    EXPECT_EQ(seen[1].textBytes, damaged.size());
    EXPECT_FALSE(seen[2].parsed);
    EXPECT_FALSE(seen[3].parsed) << "on the component thread the dispatcher parses it";
}

TEST_F(CPageCallRoundsTest, AForgottenPageIsNeverCalledAgainAndTakesNoMore) {
    auto gone = Page("a");
    auto kept = Page("b");
    QueueFromAnotherThread(gone, 1, 3);
    QueueFromAnotherThread(kept, 1, 1);
    rounds_.Forget(gone);
    EXPECT_FALSE(rounds_.Queue(gone, "4", false));
    rounds_.RunRounds();
    EXPECT_EQ(ran_, std::vector<std::string>{"b1"});
}

TEST_F(CPageCallRoundsTest, OnTheComponentThreadACallWithNoneBeforeItRunsAtOnce) {
    auto page = Page("a");
    EXPECT_TRUE(rounds_.Queue(page, "1", true));
    EXPECT_EQ(ran_, std::vector<std::string>{"a1"});
    EXPECT_EQ(posts_, 0);
    // With calls of the page waiting, it keeps its place behind them.
    QueueFromAnotherThread(page, 2, 2);
    EXPECT_TRUE(rounds_.Queue(page, "3", true));
    EXPECT_EQ(ran_, std::vector<std::string>{"a1"});
    rounds_.RunRounds();
    EXPECT_EQ(ran_, (std::vector<std::string>{"a1", "a2", "a3"}));
}

TEST_F(CPageCallRoundsTest, WithoutAComponentThreadTheCallIsRefusedAndLaterOnesAreTried) {
    auto page = Page("a");
    postable_ = false;
    EXPECT_FALSE(rounds_.Queue(page, "1", false));
    postable_ = true;
    EXPECT_TRUE(rounds_.Queue(page, "2", false));
    rounds_.RunRounds();
    EXPECT_EQ(ran_, std::vector<std::string>{"a2"});
}

// A page's waiting calls are held to a budget of bytes: the queue says when they pass it, and tells
// the page's session once, when they have drained to half of it or below.
TEST_F(CPageCallRoundsTest, WaitingCallsPastTheirBudgetAreToldAndResumedAtHalf) {
    auto page = Page("a");
    auto budget = std::make_shared<PageCallBudget>();
    budget->budgetBytes = 40;
    int resumes = 0;
    bool aboveWhenResumed = true;
    budget->resume = [&] {
        ++resumes;
        aboveWhenResumed = budget->above.load();
    };
    rounds_.SetBudget(page, budget);
    std::vector<bool> told;
    std::thread([&] {
        for (int call = 0; call < 12; ++call) {
            bool above = false;
            EXPECT_TRUE(rounds_.Queue(page, std::string(5, 'x'), false, &above));  // 5 bytes a call
            told.push_back(above);
        }
    }).join();
    // Above from the ninth call on: 45 bytes of a budget of 40.
    EXPECT_EQ(told, (std::vector<bool>{false, false, false, false, false, false, false, false, true, true, true,
                                       true}));
    EXPECT_TRUE(budget->above.load());
    rounds_.RunRounds();
    EXPECT_EQ(ran_.size(), 12u);
    EXPECT_EQ(resumes, 1) << "once, when the 60 bytes had drained to 20";
    EXPECT_FALSE(aboveWhenResumed) << "the mark is cleared before the session is told";
    // A single call larger than the whole budget is still taken.
    bool above = false;
    EXPECT_TRUE(rounds_.Queue(page, std::string(100, 'y'), false, &above));
    EXPECT_TRUE(above);
    rounds_.RunRounds();
    EXPECT_EQ(ran_.size(), 13u);
    EXPECT_EQ(resumes, 2);
    // A forgotten page keeps no count.
    rounds_.Forget(page);
    EXPECT_FALSE(rounds_.Queue(page, std::string(100, 'z'), false, &above));
    EXPECT_FALSE(above);
}

}  // namespace
