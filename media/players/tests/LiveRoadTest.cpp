// The live road against the play library stand-in: a page's "ConnectRealVideo" opens a real port,
// real frames of the stream format arrive on the device's thread, and the page hears of the first
// picture once the library has decoded one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/ModuleManager.h"
#include "media/events/CVisibleDecodeDataPublisherMgr.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/CRealtimeStreamPlayerMgr.h"
#include "media/players/PlayLibrary.h"
#include "media/players/tests/LiveHost.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/FrameWriter.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace {

using namespace std::chrono_literals;

std::vector<uint8_t> Frame(uint32_t sequence) {
    Streamformat::Picture picture(176, 144, {30, 100, 50});
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = 176;
    header.height = 144;
    header.timestampMs = sequence * 40u;
    header.year = 2026;
    header.month = 12;
    header.day = 17;
    header.hour = 2;
    header.minute = 3;
    header.second = 4;
    header.frameRate = 25;
    header.flags = Streamformat::kFlagKeyFrame;
    return Streamformat::FrameWriter::Write(header, Streamformat::JpegCodec::Encode(picture, 80));
}

class LiveRoadTest : public PlayersTesting::LiveHost {
  protected:
    void SetUp() override {
        const char* out = std::getenv("PP_OUT_DIR");
        modules_.SetHostFolder(out == nullptr ? "." : out);
        context_.ResolveFunction.bind(&modules_, &ModuleManager::ResolveFunction);
        reset_ = reinterpret_cast<ReelcastSim::ResetFn>(
            modules_.ResolveFunction(Avcore::kPlayLibraryModule, "REEL_Sim_Reset"));
        ASSERT_NE(reset_, nullptr);
        reset_();
        RegisterObject(new Avcore::CPlayerMgr(&context_));
        frames_ = new Avcore::CVisibleDecodeDataPublisherMgr(&context_);
        RegisterObject(frames_);
        RegisterObject(new Avcore::CRealtimeStreamPlayerMgr(&context_));
        StartUp();
        NoticeInitialized("Protocol2");
        // The fake display's windows are no windows of this process: play into none.
        livePlayerSet_->SetPlayWithoutWindow(1);
    }
    void TearDown() override {
        Call("DisConnectAllRealVideo", Json::Value(Json::objectValue));
        reset_();
    }

    // Feeds frames on a device thread until the page heard of the first picture.
    bool FeedUntilPlaying(int handle) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        for (uint32_t sequence = 1; std::chrono::steady_clock::now() < end; ++sequence) {
            const std::vector<uint8_t> frame = Frame(sequence);
            Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler data;
            {
                std::lock_guard<std::mutex> lock(fakes_.mutex);
                data = fakes_.streams[handle];
            }
            std::thread([&] {
                data(1, 0, const_cast<unsigned char*>(frame.data()), static_cast<int>(frame.size()));
            }).join();
            Pump();
            if (!States("StateChanged").empty()) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    ModuleManager modules_;
    ReelcastSim::ResetFn reset_ = nullptr;
    Avcore::CVisibleDecodeDataPublisherMgr* frames_ = nullptr;
};

// What a subscriber of a player's decoded frames saw, on the play library's thread.
struct FrameLog {
    std::mutex mutex;
    std::vector<uint32_t> stamps;
    int width = 0;
    void OnFrame(long /*port*/, const ReelcastApi::DecodedFrame* frame, const ReelcastApi::FrameInfoEx* info) {
        std::lock_guard<std::mutex> lock(mutex);
        stamps.push_back(info == nullptr ? 0 : info->timestampMs);
        width = frame == nullptr ? 0 : frame->widths[0];
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return stamps.size();
    }
};

TEST_F(LiveRoadTest, TheFirstDecodedFrameReportsPlayingAndTheDecodeTimeFollows) {
    Json::Value params;
    params["deviceID"] = 1;
    params["nodeIndex"] = 0;
    params["viewIndex"] = 0;
    params["channel"] = 0;
    params["stream"] = 1;
    params["protocol"] = 0;
    const int playerId = Call("ConnectRealVideo", params).asInt();
    ASSERT_GT(playerId, 0);
    ASSERT_TRUE(FeedUntilPlaying(fakes_.nextHandle));
    EXPECT_EQ(States("StateChanged"), std::vector<int>{1});
    EXPECT_EQ(States("RealTimeVideoStateChanged"), std::vector<int>{1});

    Json::Value query;
    query["playerID"] = playerId;
    Json::Value time;
    ASSERT_TRUE(Foundation::ParseJson(Call("GetDecodeTime", query).asString(), time));
    EXPECT_EQ(time["result"].asInt(), 0);
    EXPECT_EQ(time["time"].asString(), "2026-12-17 02:03:04");
    int width = 0;
    int height = 0;
    EXPECT_EQ(playerSet_->GetPictureSize(playerId, &width, &height), 1);
    EXPECT_EQ(width, 176);
    EXPECT_EQ(height, 144);

    EXPECT_TRUE(playerSet_->ClosePlayer(playerId));
    EXPECT_EQ(States("StateChanged"), (std::vector<int>{1, 0}));
    EXPECT_TRUE(fakes_.streams.empty());
}

TEST_F(LiveRoadTest, ALivePlayerPublishesItsDecodedFrames) {
    Json::Value params;
    params["deviceID"] = 1;
    params["nodeIndex"] = 0;
    params["viewIndex"] = 0;
    params["channel"] = 0;
    params["stream"] = 1;
    params["protocol"] = 0;
    const int playerId = Call("ConnectRealVideo", params).asInt();
    ASSERT_GT(playerId, 0);
    FrameLog log;
    const Avcore::CVisibleDecodeDataPublisherMgr::Handler handler(&log, &FrameLog::OnFrame);
    ASSERT_TRUE(frames_->Subscribe(playerId, handler));
    Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler data;
    {
        std::lock_guard<std::mutex> lock(fakes_.mutex);
        data = fakes_.streams[fakes_.nextHandle];
    }
    // Frames 40 ms apart from the device's thread until the subscriber saw three.
    const auto end = std::chrono::steady_clock::now() + 10s;
    for (uint32_t sequence = 1; log.Count() < 3 && std::chrono::steady_clock::now() < end; ++sequence) {
        const std::vector<uint8_t> frame = Frame(sequence);
        std::thread([&] { data(1, 0, const_cast<unsigned char*>(frame.data()), static_cast<int>(frame.size())); }).join();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(playerSet_->ClosePlayer(playerId));
    frames_->Unsubscribe(playerId, handler);
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_GE(log.stamps.size(), 3u);
    for (size_t i = 1; i < log.stamps.size(); ++i) {
        EXPECT_GT(log.stamps[i], log.stamps[i - 1]);
    }
    EXPECT_EQ(log.width, 176);
}

}  // namespace
