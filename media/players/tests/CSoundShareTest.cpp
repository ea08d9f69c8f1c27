#include "media/players/CSoundShare.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "media/players/tests/PlayLibraryFake.h"

namespace {

using Avcore::CSoundShare;
using PlayersTesting::PlayLibraryFake;
using Calls = std::vector<std::string>;

class CSoundShareTest : public ::testing::Test {
  public:
    // Has to be public: the test bodies are subclasses of the fixture, and C++ does not let them
    // form a pointer to a protected member through the base class name.
    int Port() { return port_; }

  protected:
    void SetUp() override {
        PlayLibraryFake::Instance().Reset();
        PlayLibraryFake::Instance().Bind(context_);
        share_.SetContext(&context_);
        share_.SetPortGetter(CSoundShare::PortGetter(this, &CSoundShareTest::Port));
    }
    // Copies the list before the reset empties it, so the next call returns just what happened in
    // between. The reset leaves the library bound to the context.
    Calls TakeCalls() {
        Calls calls = PlayLibraryFake::Instance().Calls();
        PlayLibraryFake::Instance().Reset();
        return calls;
    }

    ComponentContext context_{};
    CSoundShare share_;
    // Not 0, so a port taken from the getter differs from the port of a stopped share.
    int port_ = 7;
};

TEST_F(CSoundShareTest, VolumeIsClampedToTheLibraryRange) {
    struct Case {
        int given;
        int stored;
    };
    // Values above -1 are stored as -1 and values below -100 as -100, and the call still answers
    // true. An explicit 0 therefore becomes -1, although a share that was never given a volume
    // starts with 0.
    for (const Case& c : {Case{0, -1}, Case{25, -1}, Case{-1, -1}, Case{-37, -37}, Case{-100, -100},
                          Case{-101, -100}, Case{-250, -100}}) {
        EXPECT_TRUE(share_.SetVolume(c.given)) << c.given;
        EXPECT_EQ(share_.GetVolume(), c.stored) << c.given;
    }
    EXPECT_TRUE(TakeCalls().empty()) << "a stopped share only stores the volume";
}

// Each case starts from a fresh share, runs its steps and compares the library calls and state.
TEST_F(CSoundShareTest, OperationsTable) {
    struct Case {
        const char* name;
        std::function<bool(CSoundShare&)> steps;
        bool result;
        Calls calls;
        bool started;
        bool left;
        bool right;
        int port;
    };
    // In these cases ChooseChannels sends the state of both channels, starts the share once a flag
    // is on and stops it when both are off. Channel 2 sets neither flag, so two "off" calls go out
    // with port 0 and the share stays stopped.
    const std::vector<Case> cases = {
        {"first start adjusts the volume to 0",
         [](CSoundShare& s) { return s.Start(); },
         true,
         {"REEL_PlaySoundShare(7)", "REEL_AdjustWaveAudio(7,0)"},
         true,
         false,
         false,
         7},
        {"start uses the stored volume",
         [](CSoundShare& s) {
             // Stored while stopped, then sent by Start directly after the play call.
             s.SetVolume(-37);
             return s.Start();
         },
         true,
         {"REEL_PlaySoundShare(7)", "REEL_AdjustWaveAudio(7,-37)"},
         true,
         false,
         false,
         7},
        {"channel 1 on a stopped share starts it with channel 0 off",
         [](CSoundShare& s) { return s.ChooseChannels(1, true); },
         true,
         {"REEL_PlaySoundShare(7)", "REEL_AdjustWaveAudio(7,0)", "REEL_ChooseAudio(7,0,0)",
          "REEL_ChooseAudio(7,1,1)"},
         true,
         false,
         true,
         7},
        {"turning the only channel off stops the share and frees the port",
         [](CSoundShare& s) {
             // The first call starts the share and sends 1 and 0 for the channels; the second
             // sends 0 and 0, and with no channel left the share stops.
             s.ChooseChannels(0, true);
             return s.ChooseChannels(0, false);
         },
         true,
         {"REEL_PlaySoundShare(7)", "REEL_AdjustWaveAudio(7,0)", "REEL_ChooseAudio(7,0,1)",
          "REEL_ChooseAudio(7,1,0)", "REEL_ChooseAudio(7,0,0)", "REEL_ChooseAudio(7,1,0)",
          "REEL_StopSoundShare(7)"},
         false,
         false,
         false,
         0},
        {"a channel other than 0 and 1 changes neither flag",
         [](CSoundShare& s) { return s.ChooseChannels(2, true); },
         true,
         {"REEL_ChooseAudio(0,0,0)", "REEL_ChooseAudio(0,1,0)"},
         false,
         false,
         false,
         0},
        {"stop turns off the channels that are on",
         [](CSoundShare& s) {
             // The second channel joins a running share, so the play and volume calls are not
             // repeated.
             s.ChooseChannels(0, true);
             s.ChooseChannels(1, true);
             return s.Stop();
         },
         true,
         {"REEL_PlaySoundShare(7)", "REEL_AdjustWaveAudio(7,0)", "REEL_ChooseAudio(7,0,1)",
          "REEL_ChooseAudio(7,1,0)", "REEL_ChooseAudio(7,0,1)", "REEL_ChooseAudio(7,1,1)",
          "REEL_ChooseAudio(7,0,0)", "REEL_ChooseAudio(7,1,0)", "REEL_StopSoundShare(7)"},
         false,
         false,
         false,
         0},
        {"stop on a stopped share calls nothing",
         [](CSoundShare& s) { return s.Stop(); },
         true,
         {},
         false,
         false,
         false,
         0},
        {"volume on a started share goes to the library",
         [](CSoundShare& s) {
             // Clamped before it is sent: the library gets 0 from the start, then -100 rather than
             // -250.
             s.Start();
             return s.SetVolume(-250);
         },
         true,
         {"REEL_PlaySoundShare(7)", "REEL_AdjustWaveAudio(7,0)", "REEL_AdjustWaveAudio(7,-100)"},
         true,
         false,
         false,
         7},
        {"a second start does not join again",
         [](CSoundShare& s) {
             s.Start();
             return s.Start();
         },
         true,
         {"REEL_PlaySoundShare(7)", "REEL_AdjustWaveAudio(7,0)"},
         true,
         false,
         false,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSoundShare share(&context_);
        share.SetPortGetter(CSoundShare::PortGetter(this, &CSoundShareTest::Port));
        // Reset right before the steps, so the comparison covers their calls alone.
        PlayLibraryFake::Instance().Reset();
        EXPECT_EQ(c.steps(share), c.result);
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(share.IsStarted(), c.started);
        EXPECT_EQ(share.IsLeftOn(), c.left);
        EXPECT_EQ(share.IsRightOn(), c.right);
        EXPECT_EQ(share.GetPort(), c.port);
    }
}

TEST_F(CSoundShareTest, RefusedShareStaysStopped) {
    // A result of 0 from the play call is a refusal. The expected list ends there: no volume is
    // sent for a share that did not start.
    PlayLibraryFake::Instance().SetResult("REEL_PlaySoundShare", 0);
    EXPECT_FALSE(share_.Start());
    EXPECT_FALSE(share_.IsStarted());
    EXPECT_EQ(TakeCalls(), Calls{"REEL_PlaySoundShare(7)"});
}

TEST_F(CSoundShareTest, WithoutTheLibraryNothingStartsButChannelsAreKept) {
    // No library is bound to this context. The channel flag is kept and the call answers true even
    // though the start behind it fails.
    ComponentContext noLibrary{};
    CSoundShare share(&noLibrary);
    share.SetPortGetter(CSoundShare::PortGetter(this, &CSoundShareTest::Port));
    EXPECT_FALSE(share.Start());
    EXPECT_TRUE(share.ChooseChannels(1, true));
    EXPECT_FALSE(share.IsStarted());
    EXPECT_TRUE(share.IsRightOn());
    EXPECT_TRUE(share.SetVolume(-20));
}

TEST_F(CSoundShareTest, StartedShareAnswersFalseWhenTheVolumeCannotBeSet) {
    ASSERT_TRUE(share_.Start());
    // Taken away after the start, so just the volume call fails. The new value is stored all the
    // same, and false reports that the library did not get it.
    PlayLibraryFake::Instance().Remove("REEL_AdjustWaveAudio");
    EXPECT_FALSE(share_.SetVolume(-10));
    EXPECT_EQ(share_.GetVolume(), -10);
}

TEST_F(CSoundShareTest, StopIfStartedOnlyStopsAStartedShare) {
    share_.StopIfStarted();
    EXPECT_TRUE(TakeCalls().empty());
    share_.Start();
    // Drops the calls of the start. What remains is a lone stop call, since no channel was on that
    // would have to be turned off first.
    TakeCalls();
    share_.StopIfStarted();
    EXPECT_EQ(TakeCalls(), Calls{"REEL_StopSoundShare(7)"});
}

}  // namespace
