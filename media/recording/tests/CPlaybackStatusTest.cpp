// The playback states as a table: from playing (or closed), a sequence of requests, the answers,
// the speed steps told to the owner, the play-library calls made and the state left current.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "media/recording/CPlaybackClosedStatus.h"
#include "media/recording/CPlaybackFrameByFrameStatus.h"
#include "media/recording/CPlaybackPauseStatus.h"
#include "media/recording/CPlaybackPlayStatus.h"
#include "media/recording/CPlaybackSpeedStatus.h"
#include "media/recording/tests/PlaybackHost.h"

namespace {

using Avcore::CPlaybackStatus;

// The owner of the five states: a stream port of the play library, the steps it was told, and the
// switch that makes a state current.
struct StateOwner {
    // Each index in states is the number that Switch looks up and the cases name as finalState: 0
    // closed, 1 playing, 2 paused, 3 changed speed, 4 frame by frame. Reordering these lines would
    // send switches to the wrong state.
    explicit StateOwner(const ComponentContext* context) {
        states[0] = std::make_unique<Avcore::CPlaybackClosedStatus>(context);
        states[1] = std::make_unique<Avcore::CPlaybackPlayStatus>(context);
        states[2] = std::make_unique<Avcore::CPlaybackPauseStatus>(context);
        states[3] = std::make_unique<Avcore::CPlaybackSpeedStatus>(context);
        states[4] = std::make_unique<Avcore::CPlaybackFrameByFrameStatus>(context);
        for (auto& state : states) {
            // The delegates hold this owner's address, so it must stay where it was built; the
            // fixture keeps it behind a unique_ptr. The second delegate stays empty, as these
            // cases do without it.
            state->SetDelegates(CPlaybackStatus::PortGetter(this, &StateOwner::Port), {},
                                CPlaybackStatus::SpeedNotice(this, &StateOwner::Notice),
                                CPlaybackStatus::SwitchState(this, &StateOwner::Switch));
        }
        current = states[0].get();
    }
    int Port() { return port; }
    bool Notice(int step) {
        notices.push_back(step);
        return true;
    }
    // Resets the state it enters, so that it starts anew on each visit, and returns it to the
    // state that asked for the switch. An ID outside 0 to 4 would index past the array.
    CPlaybackStatus* Switch(int id) {
        current = states[static_cast<size_t>(id)].get();
        current->Reset();
        return current;
    }
    // Sends the request to whatever state the previous request left current, which is how one
    // string walks through several states. A letter outside the six counts as refused.
    bool Apply(char request) {
        switch (request) {
            case 'F':
                return current->Fast();
            case 'S':
                return current->Slow();
            case 'P':
                return current->Play();
            case 'Z':
                return current->Pause();
            case 'f':
                return current->StepForward();
            case 'b':
                return current->StepBackward();
        }
        return false;
    }

    int port = 0;
    std::array<std::unique_ptr<CPlaybackStatus>, 5> states;
    // Points into states and owns nothing; set at the end of the constructor, once the states
    // exist.
    CPlaybackStatus* current;
    std::vector<int> notices;
};

struct StateCase {
    const char* name;
    bool fromPlaying;      // else from closed
    const char* requests;  // F fast, S slow, P play, Z pause, f step forward, b step backward
    const char* answers;   // T or F per request
    // Steps away from normal speed, so a final level is 5 plus the last step: 4 gives level 9, -5
    // gives level 0. A 0 reports the return to normal play.
    std::vector<int> notices;
    // Compared in full and in order, so an extra library call fails the case just as a lacking one
    // does.
    std::vector<std::string> calls;  // "#" stands for the port
    int finalState;
    int finalLevel;
};

// Speed levels 6 to 9 are faster, 4 to 0 slower; one step back to 5 plays again at normal speed.
const StateCase kCases[] = {
    {"FourFastThenRefused",
     true,
     "FFFFF",
     "TTTTF",
     {1, 2, 3, 4},
     {"REEL_Fast(#)", "REEL_Fast(#)", "REEL_Fast(#)", "REEL_Fast(#)"},
     3,
     9},
    {"FiveSlowThenRefused",
     true,
     "SSSSSS",
     "TTTTTF",
     {-1, -2, -3, -4, -5},
     {"REEL_Slow(#)", "REEL_Slow(#)", "REEL_Slow(#)", "REEL_Slow(#)", "REEL_Slow(#)"},
     3,
     0},
    {"SlowFromSixPlaysAgain",
     true,
     "FS",
     "TT",
     {1, 0},
     {"REEL_Fast(#)", "REEL_EnableLargePicAdjustment(#,1)", "REEL_Play(#,0)"},
     1,
     5},
    {"FastFromFourPlaysAgain",
     true,
     "SF",
     "TT",
     {-1, 0},
     {"REEL_Slow(#)", "REEL_EnableLargePicAdjustment(#,1)", "REEL_Play(#,0)"},
     1,
     5},
    {"PlayTwiceCallsPlayOnce",
     true,
     "PP",
     "TT",
     {},
     {"REEL_EnableLargePicAdjustment(#,1)", "REEL_Play(#,0)"},
     1,
     5},
    {"PlayAfterPauseResumes",
     true,
     "ZP",
     "TT",
     {0},
     {"REEL_Pause(#,1)", "REEL_EnableLargePicAdjustment(#,1)", "REEL_Pause(#,0)"},
     1,
     5},
    {"PauseTwicePausesOnce", true, "ZZ", "TT", {}, {"REEL_Pause(#,1)"}, 2, 5},
    {"FastWhilePausedResumesFirst",
     true,
     "ZF",
     "TT",
     {0, 1},
     {"REEL_Pause(#,1)", "REEL_EnableLargePicAdjustment(#,1)", "REEL_Pause(#,0)", "REEL_Fast(#)"},
     3,
     6},
    {"PauseWhileFastPlaysNormallyFirst",
     true,
     "FZ",
     "TT",
     {1, 0},
     {"REEL_Fast(#)", "REEL_EnableLargePicAdjustment(#,1)", "REEL_Play(#,0)", "REEL_Pause(#,1)"},
     2,
     5},
    {"PlayAfterStepBackTurnsForward",
     true,
     "bP",
     "TT",
     {0},
     {"REEL_EnableLargePicAdjustment(#,0)", "REEL_OneByOneBack(#)", "REEL_SetPlayDirection(#,0)",
      "REEL_EnableLargePicAdjustment(#,1)", "REEL_Play(#,0)"},
     1,
     5},
    {"PlayAfterStepForwardDoesNotTurn",
     true,
     "fP",
     "TT",
     {0},
     {"REEL_EnableLargePicAdjustment(#,0)", "REEL_OneByOne(#)", "REEL_EnableLargePicAdjustment(#,1)",
      "REEL_Play(#,0)"},
     1,
     5},
    {"StepForwardAfterBackOnlySteps",
     true,
     "bfP",
     "TTT",
     {0},
     {"REEL_EnableLargePicAdjustment(#,0)", "REEL_OneByOneBack(#)", "REEL_OneByOne(#)",
      "REEL_EnableLargePicAdjustment(#,1)", "REEL_Play(#,0)"},
     1,
     5},
    {"ClosedRefusesEverything", false, "ZPFSfb", "FFFFFF", {}, {}, 0, 5},
};

class CPlaybackStatusTest : public PlaybackTesting::PlaybackHost,
                            public ::testing::WithParamInterface<StateCase> {
  protected:
    // Opens a port and plays it straight through the library, then clears the recorded calls, so
    // that a case sees just the calls its own requests make. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override {
        owner_ = std::make_unique<StateOwner>(&context_);
        ASSERT_EQ(Avcore::Reel::GetFreePort(&context_, &owner_->port), 1);
        const int port = owner_->port;
        ASSERT_EQ(Avcore::Reel::SetStreamOpenMode(&context_, port, ReelcastApi::kStreamModeFile), 1);
        ASSERT_EQ(Avcore::Reel::OpenStream(&context_, port, nullptr, 0, 1 << 20), 1);
        ASSERT_EQ(Avcore::Reel::Play(&context_, port, 0), 1);
        ClearReelCalls();
    }
    std::unique_ptr<StateOwner> owner_;
};

TEST_P(CPlaybackStatusTest, RequestsFollowTheTable) {
    const StateCase& test = GetParam();
    if (test.fromPlaying) {
        // As after an open: playing is made current without its reset.
        owner_->current = owner_->states[1].get();
    }
    std::string answers;
    // For "FZ" the F moves to state 3 at level 6 and reports 1; the Z first returns to normal
    // play, reporting 0, and then pauses, so the walk ends in state 2 at level 5 with answers
    // "TT".
    for (const char* request = test.requests; *request != '\0'; ++request) {
        answers += owner_->Apply(*request) ? 'T' : 'F';
    }
    EXPECT_EQ(answers, test.answers);
    EXPECT_EQ(owner_->notices, test.notices);
    std::vector<std::string> expected;
    // Copied by value, since the '#' marks are replaced in place and the table is const. Searching
    // again from the start ends because the port's digits hold no '#'.
    for (std::string call : test.calls) {
        for (size_t at = call.find('#'); at != std::string::npos; at = call.find('#')) {
            call.replace(at, 1, std::to_string(owner_->port));
        }
        expected.push_back(call);
    }
    EXPECT_EQ(ReelCalls(), expected);
    EXPECT_EQ(owner_->current->GetStatusID(), test.finalState);
    EXPECT_EQ(owner_->current->GetSpeedLevel(), test.finalLevel);
}

// The case name becomes part of the test name, so googletest needs it unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CPlaybackStatusTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

}  // namespace
