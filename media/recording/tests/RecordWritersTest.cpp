// The record packagers and transcoders against the play library stand-in and the host's file
// service: which files stay, which go, and what a recording of a playing port plays back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "media/recording/CRecordPackagerFactory.h"
#include "media/recording/CRecordTranscoderFactory.h"
#include "media/recording/tests/RecordingHost.h"

namespace {

namespace fs = std::filesystem;
using Avcore::IRecordPackager;
using Avcore::IRecordTranscoder;

class RecordWritersTest : public RecordingTesting::RecordingHost {
  protected:
    // Null for a name the factory does not know. Otherwise the caller owns the packager, while the
    // factory itself is only a temporary.
    std::unique_ptr<IRecordPackager> Packager(const char* name) {
        return std::unique_ptr<IRecordPackager>(Avcore::CRecordPackagerFactory().Create(name, &context_));
    }
    std::unique_ptr<IRecordTranscoder> Transcoder(const char* name) {
        return std::unique_ptr<IRecordTranscoder>(
            Avcore::CRecordTranscoderFactory().Create(name, &context_, 3));
    }
    // Counts the frames for which Write answered more than zero. Sequences start at 1, so three
    // frames are stamped 40, 80 and 120 ms.
    int WriteFrames(IRecordPackager& packager, int count) {
        int accepted = 0;
        for (int i = 1; i <= count; ++i) {
            const std::vector<uint8_t> frame = RecordingTesting::StreamFrame(static_cast<uint32_t>(i));
            accepted += packager.Write(frame.data(), static_cast<int>(frame.size())) > 0 ? 1 : 0;
        }
        return accepted;
    }
};

// The two tables differ: "jpg" is offered by the packagers only and "avi" by the transcoders only,
// so each is checked for presence in one and absence in the other.
TEST_F(RecordWritersTest, TheTablesHoldTheNamedFormatsOnly) {
    for (const char* name : {"dav", "none", "jpg", "mp4", "ps", "ts"}) {
        EXPECT_NE(Packager(name), nullptr) << name;
    }
    for (const char* name : {"dav", "avi", "mp4", "ts", "ps"}) {
        EXPECT_NE(Transcoder(name), nullptr) << name;
    }
    EXPECT_EQ(Packager("avi"), nullptr);
    EXPECT_EQ(Transcoder("asf"), nullptr);
    EXPECT_EQ(Transcoder("jpg"), nullptr);
}

TEST_F(RecordWritersTest, ADavPackagerClosedWithoutBytesLeavesNoFileAndKeepsOneWithData) {
    for (const char* name : {"dav", "none"}) {
        auto empty = Packager(name);
        ASSERT_TRUE(empty->Open(folder_.c_str(), "empty.dav"));
        // An open packager refuses a second Open and still closes its first file properly.
        EXPECT_FALSE(empty->Open(folder_.c_str(), "second.dav"));
        // Asking to keep the file does not save it when no byte was written.
        EXPECT_TRUE(empty->Close(true));
        EXPECT_FALSE(fs::exists(folder_ / "empty.dav")) << name;

        auto written = Packager(name);
        ASSERT_TRUE(written->Open(folder_.c_str(), "data.dav"));
        EXPECT_EQ(written->Write(reinterpret_cast<const unsigned char*>("abcd"), 4), 4);
        // Here the flag is false and the file stays: for these two names the written bytes decide,
        // not the flag.
        EXPECT_TRUE(written->Close(false));
        EXPECT_EQ(RecordingTesting::ReadFileText(folder_ / "data.dav"), "abcd") << name;
        // Both names write to the same path, so the file is removed for the next round to check
        // its own.
        fs::remove(folder_ / "data.dav");
    }
}

TEST_F(RecordWritersTest, JpgAndMultiFormatPackagersRemoveTheirFileUnlessKept) {
    for (const char* name : {"jpg", "mp4", "ps", "ts"}) {
        for (bool keep : {false, true}) {
            // Gives names such as "clip-kept.mp4" and "clip-dropped.mp4", so the two rounds never
            // share a file.
            const std::string file = std::string("clip-") + (keep ? "kept." : "dropped.") + name;
            auto packager = Packager(name);
            ASSERT_TRUE(packager->Open(folder_.c_str(), file.c_str())) << name;
            EXPECT_EQ(WriteFrames(*packager, 3), 3) << name;
            EXPECT_TRUE(packager->Close(keep));
            // Frames were written in both rounds, so the flag alone decides here, unlike for "dav"
            // and "none".
            EXPECT_EQ(fs::exists(folder_ / file), keep) << file;
        }
    }
}

TEST_F(RecordWritersTest, AMultiFormatFileWrittenByThePlayLibraryPlaysBack) {
    auto packager = Packager("mp4");
    ASSERT_TRUE(packager->Open(folder_.c_str(), "clip.mp4"));
    EXPECT_EQ(WriteFrames(*packager, 5), 5);
    packager->Close(true);
    // Above zero rules out both other outcomes: -1 for a file that does not open and 0 for one
    // that yields no frame in time.
    EXPECT_GT(PlayBackFrames(folder_ / "clip.mp4"), 0);
}

TEST_F(RecordWritersTest, AMultiFormatPackagerIgnoresEmptyWritesWithoutAskingThePlayLibrary) {
    auto packager = Packager("ts");
    ASSERT_TRUE(packager->Open(folder_.c_str(), "clip.ts"));
    // Cleared after Open, so the log holds only what the two writes below cause.
    Sim<ReelcastSim::ClearCallLogFn>("REEL_Sim_ClearCallLog")();
    const unsigned char byte = 1;
    // A null buffer with a length and a real buffer with length zero are separate cases, and each
    // must answer 0.
    EXPECT_EQ(packager->Write(nullptr, 10), 0);
    EXPECT_EQ(packager->Write(&byte, 0), 0);
    EXPECT_EQ(CallLog().find("REEL_InputData"), std::string::npos);
    packager->Close(false);
}

TEST_F(RecordWritersTest, AFailedMultiFormatOpenLeavesNoPortAndNoFile) {
    // Injected before Open, so that the start of the recording is the step that fails and the
    // packager has to undo what it did before it.
    Sim<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure")("REEL_StartDataRecord",
                                                                ReelcastApi::kErrorFile);
    auto packager = Packager("ps");
    EXPECT_FALSE(packager->Open(folder_.c_str(), "clip.ps"));
    ReelcastSim::LibraryState state{};
    Sim<ReelcastSim::GetLibraryStateFn>("REEL_Sim_GetLibraryState")(&state);
    // No source port is open in this test, so any port still counted would be the packager's.
    EXPECT_EQ(state.portsInUse, 0);
    EXPECT_FALSE(fs::exists(folder_ / "clip.ps"));
}

TEST_F(RecordWritersTest, ADavTranscoderWithoutDirectoryOrNameRecordsNothing) {
    const int source = OpenPlayingPort();
    auto transcoder = Transcoder("dav");
    // An empty directory, an empty name and a null directory are each refused, and the source port
    // must stay untouched.
    EXPECT_FALSE(transcoder->Start(source, "", "", "a.dav"));
    EXPECT_FALSE(transcoder->Start(source, "", folder_.c_str(), ""));
    EXPECT_FALSE(transcoder->Start(source, "", nullptr, "a.dav"));
    EXPECT_FALSE(transcoder->IsRunning());
    EXPECT_EQ(PortState(source).recording, 0);
    EXPECT_TRUE(transcoder->FrameHandler().empty());
}

TEST_F(RecordWritersTest, ADavTranscoderRecordsThePlayingPortsStream) {
    const int source = OpenPlayingPort();
    uint32_t sequence = 0;
    // One decoded frame shows that the port is really playing before the recording starts. The
    // sequence is passed by reference, so later frames continue its numbering and stamps.
    ASSERT_TRUE(FeedDecoded(source, sequence, 1));
    auto transcoder = Transcoder("dav");
    ASSERT_TRUE(transcoder->Start(source, "ignored", folder_.c_str(), "live.dav"));
    ASSERT_TRUE(FeedDecoded(source, sequence, 3));
    EXPECT_TRUE(transcoder->Stop());
    EXPECT_FALSE(transcoder->IsRunning());
    EXPECT_EQ(PortState(source).recording, 0);
    // Read only after Stop, when the recording has ended.
    EXPECT_GT(PlayBackFrames(folder_ / "live.dav"), 0);
}

TEST_F(RecordWritersTest, AMultiFormatTranscoderReleasesItsPortAndTheSourceKeepsPlaying) {
    const int source = OpenPlayingPort();
    uint32_t sequence = 0;
    ASSERT_TRUE(FeedDecoded(source, sequence, 1));
    auto transcoder = Transcoder("avi");
    ASSERT_TRUE(transcoder->Start(source, "", folder_.c_str(), "live.avi"));
    ASSERT_TRUE(FeedDecoded(source, sequence, 3));
    ReelcastSim::LibraryState during{};
    Sim<ReelcastSim::GetLibraryStateFn>("REEL_Sim_GetLibraryState")(&during);
    // One port is the source's and the other belongs to the transcoder.
    EXPECT_EQ(during.portsInUse, 2);
    EXPECT_TRUE(transcoder->Stop());
    ReelcastSim::LibraryState after{};
    Sim<ReelcastSim::GetLibraryStateFn>("REEL_Sim_GetLibraryState")(&after);
    EXPECT_EQ(after.portsInUse, 1);
    // Two newly decoded frames show that the source still takes input after the other port was
    // released, which the playing flag alone would not.
    EXPECT_TRUE(FeedDecoded(source, sequence, 2));
    EXPECT_EQ(PortState(source).playing, 1);
    EXPECT_GT(PlayBackFrames(folder_ / "live.avi"), 0);
}

TEST_F(RecordWritersTest, AFailedTranscoderStartLeavesNoPort) {
    const int source = OpenPlayingPort();
    // Set after the source port is open, so it strikes the transcoder's start.
    Sim<ReelcastSim::InjectFailureFn>("REEL_Sim_InjectFailure")("REEL_StartDataRecord",
                                                                ReelcastApi::kErrorFile);
    auto transcoder = Transcoder("mp4");
    EXPECT_FALSE(transcoder->Start(source, "", folder_.c_str(), "live.mp4"));
    ReelcastSim::LibraryState state{};
    Sim<ReelcastSim::GetLibraryStateFn>("REEL_Sim_GetLibraryState")(&state);
    // The remaining port is the source; a 2 would mean that the transcoder kept its own.
    EXPECT_EQ(state.portsInUse, 1);
}

}  // namespace
