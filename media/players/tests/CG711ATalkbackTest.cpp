// The G.711 A-law talkback against the play library stand-in: talk frames from captured audio,
// the device's audio played on port 99, and the talk with the device undone when the local audio
// cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/ModuleManager.h"
#include "media/players/CG711ATalkback.h"
#include "media/players/CTalkbackOPFactory.h"
#include "media/players/PlayLibrary.h"
#include "media/players/tests/LiveHost.h"
#include "media/players/tests/ReelcastStandIn.h"
#include "sdkshelf/reelcast/ReelcastSim.h"

namespace {

using namespace std::chrono_literals;

// A-law of one 16-bit sample, written out from the G.711 segment table.
unsigned char ReferenceALaw(short sample) {
    int value = sample >> 3;  // 13-bit magnitude
    unsigned char sign = 0x80;
    // A negative value becomes its one's complement, so -32768 >> 3 = -4096 turns into 4095, which
    // still fits the last segment, and -1 >> 3 = -1 turns into 0, which differs from sample 0 only
    // in the sign bit.
    if (value < 0) {
        value = -value - 1;
        sign = 0x00;
    }
    static const int kSegmentEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
    int segment = 0;
    while (segment < 8 && value > kSegmentEnds[segment]) {
        ++segment;
    }
    // The code for a value above the last segment. A 16-bit sample shifted right by 3 reaches 4095
    // at most, so the search ends below segment 8 and this start value is replaced.
    unsigned char code = 0x7F;
    if (segment < 8) {
        // Segments 0 and 1 have the same step, so both shift by 1; from there the shift grows with
        // the segment. Sample 464 gives 58, in segment 1, with mantissa 29 & 15 = 13: 0x1D, with
        // the sign bit 0x9D, and after the XOR 0xC8.
        const int mantissa = segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
        code = static_cast<unsigned char>((segment << 4) | mantissa);
    }
    return static_cast<unsigned char>((code | sign) ^ 0x55);
}

// The device's side of a talk: it writes down each start, send and stop in order and keeps a copy
// of each frame. With local audio the frames arrive from the capture thread while the test reads
// them, so calls and frames are shared under the mutex.
struct Intercom {
    std::mutex mutex;
    bool local = false;
    bool startFails = false;
    std::vector<std::string> calls;
    std::vector<std::vector<unsigned char>> frames;
    Partsdeck::IIntercomConnectionMgrSet::TalkDataHandler data;
    bool StartTalk(int device, int second, int rate, int bits, int encode,
                   const Partsdeck::IIntercomConnectionMgrSet::TalkDataHandler* handler) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("start " + std::to_string(device) + " " + std::to_string(second) + " " +
                        std::to_string(rate) + " " + std::to_string(bits) + " " + std::to_string(encode));
        // The handler is copied, so a test can later call it as the device would when its audio
        // arrives. It is stored, and the start written down, even when startFails makes the answer
        // false.
        data = *handler;
        return !startFails;
    }
    bool Send(int handle, const char* frame, int length) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("send " + std::to_string(handle));
        frames.emplace_back(frame, frame + length);
        return true;
    }
    bool StopTalkOf(int handle) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("stop " + std::to_string(handle));
        return true;
    }
    bool Local() { return local; }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    size_t FrameCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
};

class TalkbackTest : public PlayersTesting::LiveHost {
  protected:
    void SetUp() override {
        library_.Bind(context_);
        auto set = RegisterEmpty<Partsdeck::IIntercomConnectionMgrSet>("Protocol2");
        set->StartTalk.bind(&intercom_, &Intercom::StartTalk);
        set->SendTalkData.bind(&intercom_, &Intercom::Send);
        set->StopTalkOf.bind(&intercom_, &Intercom::StopTalkOf);
        localSlot_ = set;
        fakes_.protocol = "Protocol2";
    }
    // The talkback is destroyed before the library is reset, so that whatever it still does on its
    // way out finds the library in place.
    void TearDown() override {
        talk_.reset();
        library_.Reset();
    }
    // Slot3 is what tells the talkback that local audio is wanted, so it is bound before the
    // talkback is created; without it the slot stays empty. The call log is cleared last and then
    // holds only what the test's own steps cause. A failed ASSERT here leaves Make, not the
    // calling test.
    void Make(bool local) {
        if (local) {
            localSlot_->Slot3.bind(&intercom_, &Intercom::Local);
            intercom_.local = true;
        }
        talk_.reset(CTalkbackOPFactory().Create("G.711A", &context_));
        ASSERT_NE(talk_, nullptr);
        library_.ClearCallLog();
    }
    static Avcore::TalkbackOPFactory& CTalkbackOPFactory() { return Avcore::CTalkbackOPFactory(); }
    std::string CallLog() { return library_.CallLog(); }
    ReelcastSim::PortState Port99() { return library_.PortOf(99); }

    PlayersTesting::ReelcastStandIn library_;
    Intercom intercom_;
    Foundation::CSharedPtr<Partsdeck::IIntercomConnectionMgrSet> localSlot_;
    std::unique_ptr<Avcore::ITalkbackOP> talk_;
};

TEST_F(TalkbackTest, ACaptureBlockBecomesOneTalkFrameOfALawSamples) {
    Make(false);
    ASSERT_EQ(talk_->Start(7, 0, 8000, 16), 7);
    std::vector<short> samples(1024);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<short>(std::lround(30000 * std::sin(static_cast<double>(i) * 0.05)));
    }
    // The sine stays within 30000, so the ends of the 16-bit range and the two values around the
    // change of sign are put in by hand.
    samples[0] = -32768;
    samples[1] = 32767;
    samples[2] = 0;
    samples[3] = -1;
    Avcore::CG711ATalkback::OnCapture(reinterpret_cast<const char*>(samples.data()), 2048, talk_.get());
    ASSERT_EQ(intercom_.frames.size(), 1u);
    const std::vector<unsigned char>& frame = intercom_.frames[0];
    // 2048 bytes are 1024 samples, each coded into one byte, behind 8 leading bytes: 1032.
    ASSERT_EQ(frame.size(), 1032u);
    EXPECT_EQ(std::vector<unsigned char>(frame.begin(), frame.begin() + 8),
              (std::vector<unsigned char>{0x00, 0x00, 0x01, 0xF0, 0x0E, 0x02, 0x00, 0x04}));
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(frame[8 + i], ReferenceALaw(samples[i])) << "sample " << i << " = " << samples[i];
    }
    EXPECT_EQ(intercom_.Calls().back(), "send 7");

    // A block too large for the talk buffer is dropped, not written past it.
    std::vector<char> huge(2 * 102400, 0);
    // The limit counts the coded frame, not the captured bytes: 102400 samples plus 8 bytes exceed
    // a buffer of 102400, while 102400 - 8 samples fill it exactly. Of these two calls only the
    // second adds a frame.
    Avcore::CG711ATalkback::OnCapture(huge.data(), static_cast<int>(huge.size()), talk_.get());
    Avcore::CG711ATalkback::OnCapture(huge.data(), 2 * (102400 - 8), talk_.get());
    ASSERT_EQ(intercom_.frames.size(), 2u) << "the largest block that fits is sent";
    EXPECT_EQ(intercom_.frames[1].size(), 102400u);
    // A capture callback without its talkback is ignored: the frame count stays at 2.
    Avcore::CG711ATalkback::OnCapture(huge.data(), 2048, nullptr);
    EXPECT_EQ(intercom_.frames.size(), 2u);
}

// A device decodes standard A-law: a negative sample is coded from its one's complement, so -464
// gives 0x49 (coding its magnitude 464 would give 0x48, a different level on the device).
TEST_F(TalkbackTest, NegativeSamplesTakeTheStandardALawCodes) {
    Make(false);
    ASSERT_EQ(talk_->Start(7, 0, 8000, 16), 7);
    const std::vector<short> samples = {-464, 464, -8, -17, 7, -1};
    // -17 >> 3 is -3, whose complement 2 has mantissa 1, and 0x01 ^ 0x55 = 0x54. -8 and -1 both
    // become 0 with the sign bit clear and share 0x55, while 7 is 0 with the sign bit set: 0xD5.
    const std::vector<unsigned char> codes = {0x49, 0xC8, 0x55, 0x54, 0xD5, 0x55};
    Avcore::CG711ATalkback::OnCapture(reinterpret_cast<const char*>(samples.data()),
                                      static_cast<int>(2 * samples.size()), talk_.get());
    ASSERT_EQ(intercom_.frames.size(), 1u);
    EXPECT_EQ(std::vector<unsigned char>(intercom_.frames[0].begin() + 8, intercom_.frames[0].end()), codes);
}

TEST_F(TalkbackTest, WithoutTheLocalAudioSlotTheLibraryIsNotUsed) {
    Make(false);
    EXPECT_TRUE(talk_->Stop()) << "idle";
    EXPECT_TRUE(intercom_.Calls().empty());
    EXPECT_EQ(talk_->Start(3, 1, 8000, 16), 3);
    // A start during a talk ends that talk first, so "stop 3" stands before "start 4" in the
    // calls; two talks are not held at once.
    EXPECT_EQ(talk_->Start(4, 1, 8000, 16), 4);
    EXPECT_TRUE(talk_->Stop());
    EXPECT_EQ(intercom_.Calls(),
              (std::vector<std::string>{"start 3 1 8000 16 2", "stop 3", "start 4 1 8000 16 2", "stop 4"}));
    EXPECT_EQ(CallLog(), "");
    intercom_.startFails = true;
    EXPECT_EQ(talk_->Start(5, 1, 8000, 16), 0) << "a failed start after a talk";
}

TEST_F(TalkbackTest, LocalAudioCapturesSendsAndPlaysOnPort99) {
    Make(true);
    ASSERT_EQ(talk_->Start(9, 0, 8000, 16), 9);
    EXPECT_EQ(Port99().streamOpen, 1);
    EXPECT_EQ(Port99().soundShared, 1);
    const auto end = std::chrono::steady_clock::now() + 10s;
    // The library's capture thread delivers the blocks in its own time, so the test polls and
    // gives up after 10 s instead of hanging. Two frames show that the capture goes on after its
    // first block.
    while (intercom_.FrameCount() < 2 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GE(intercom_.FrameCount(), 2u) << "the capture thread's blocks";
    {
        // The capture is still running and may grow the vector at this moment, so the direct look
        // at a frame needs the lock that FrameCount takes by itself.
        std::lock_guard<std::mutex> lock(intercom_.mutex);
        EXPECT_EQ(intercom_.frames[0].size(), 1032u);
    }
    const char audio[] = "device audio";
    EXPECT_TRUE(intercom_.data(audio, sizeof(audio), 1));
    EXPECT_TRUE(intercom_.data(audio, sizeof(audio), 2));
    EXPECT_NE(CallLog().find("REEL_InputData(99"), std::string::npos);
    // Equal first and last positions mean one single call: both kinds are answered with true, but
    // only kind 1 reaches port 99.
    EXPECT_EQ(CallLog().find("REEL_InputData(99"), CallLog().rfind("REEL_InputData(99"))
        << "kind 2 is ignored";

    EXPECT_TRUE(talk_->Stop());
    ReelcastSim::LibraryState library{};
    library_.Sim<ReelcastSim::GetLibraryStateFn>("REEL_Sim_GetLibraryState")(&library);
    EXPECT_EQ(library.audioRecordOpen, 0);
    EXPECT_EQ(Port99().streamOpen, 0);
    EXPECT_EQ(Port99().soundShared, 0);
}

TEST_F(TalkbackTest, AFailingLocalStepUndoesTheTalkWithTheDevice) {
    Make(true);
    // One talkback goes through all four failures, so anything a failed start leaves behind would
    // show in the next round. The calls are cleared each time, which makes the expected pair of
    // start and stop belong to this function alone.
    for (const char* function :
         {"REEL_OpenStream", "REEL_Play", "REEL_PlaySoundShare", "REEL_OpenAudioRecord"}) {
        library_.Sim<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure")(function,
                                                                             ReelcastApi::kErrorInjected);
        intercom_.calls.clear();
        EXPECT_EQ(talk_->Start(6, 0, 8000, 16), 0) << function;
        EXPECT_EQ(intercom_.Calls(), (std::vector<std::string>{"start 6 0 8000 16 2", "stop 6"})) << function;
        EXPECT_EQ(Port99().streamOpen, 0) << function;
        // The failed start has already stopped the device, so Stop answers true as it does when
        // idle and adds no second stop.
        EXPECT_TRUE(talk_->Stop());
        EXPECT_EQ(intercom_.Calls().size(), 2u) << "nothing left to stop";
    }
}

TEST_F(TalkbackTest, NoIntercomProviderMeansNoTalk) {
    // SetUp registers a provider for Protocol2 only, so the talkback can still be created but
    // finds nobody to start the talk with and answers 0. An encoding the factory doesn't know
    // gives no object at all.
    fakes_.protocol = "Protocol3";
    talk_.reset(Avcore::CTalkbackOPFactory().Create("G.711A", &context_));
    ASSERT_NE(talk_, nullptr);
    EXPECT_EQ(talk_->Start(1, 0, 8000, 16), 0);
    EXPECT_EQ(Avcore::CTalkbackOPFactory().Create("G.726", &context_), nullptr);
}

}  // namespace
