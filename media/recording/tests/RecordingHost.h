#pragma once
// A host for the recording classes: the live host of the players (display, player manager fakes,
// live streams, component thread), the real play library stand-in loaded by module name, the host's
// file service over a temporary folder, and frames of the stream format to feed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/HostFileService.h"
#include "framework/ModuleManager.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/players/PlayLibrary.h"
#include "media/players/tests/LiveHost.h"
#include "platform/RunFolder.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/FrameWriter.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace RecordingTesting {

constexpr int kFrameWidth = 176;
constexpr int kFrameHeight = 144;

// One frame of the stream format: a key frame with a JPEG picture, stamped 40 ms apart by default.
// With `clock` the picture's time runs with the stamps (second 4 at stamp 0).
inline std::vector<uint8_t> StreamFrame(uint32_t sequence, uint32_t stampStepMs = 40, bool clock = false) {
    Streamformat::Picture picture(kFrameWidth, kFrameHeight, {30, 100, 50});
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = kFrameWidth;
    header.height = kFrameHeight;
    header.timestampMs = sequence * stampStepMs;
    header.year = 2026;
    header.month = 12;
    header.day = 17;
    header.hour = 2;
    header.minute = 3;
    header.second = 4;
    if (clock) {
        const uint32_t seconds = 4 + sequence * stampStepMs / 1000;
        header.minute = static_cast<int16_t>(3 + seconds / 60);
        header.second = static_cast<int16_t>(seconds % 60);
    }
    header.frameRate = 25;
    header.flags = Streamformat::kFlagKeyFrame;
    return Streamformat::FrameWriter::Write(header, Streamformat::JpegCodec::Encode(picture, 80));
}

inline std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RecordingHost : public PlayersTesting::LiveHost {
  protected:
    RecordingHost() {
        const char* out = std::getenv("PP_OUT_DIR");
        modules_.SetHostFolder(out == nullptr ? "." : out);
        context_.ResolveFunction.bind(&modules_, &ModuleManager::ResolveFunction);
        files_ = RegisterEmpty<Partsdeck::ILocalFileSystemSet>("");
        files_->CreateDirectoryPath.bind(&fileService_,
                                         &Foundation::HostFileService::CreateDirectoryPathWithRoot);
        files_->GetRootPath.bind(&fileService_, &Foundation::HostFileService::GetRootPath);
        files_->OpenFile.bind(&fileService_, &Foundation::HostFileService::OpenFileWithRoot);
        files_->CloseFile.bind(&fileService_, &Foundation::HostFileService::CloseFile);
        files_->DeleteFile.bind(&fileService_, &Foundation::HostFileService::DeleteFile);
        files_->WriteFile.bind(&fileService_, &Foundation::HostFileService::WriteFile);
        files_->ReadAt.bind(&fileService_, &Foundation::HostFileService::ReadAt);
        files_->GetFileSize.bind(&fileService_, &Foundation::HostFileService::GetFileSize);
        // The test's folder is the folder a page may use; its settings file lies beside it.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            folder_.string() + ".settings.json", std::vector<std::string>{folder_.string()});
    }
    ~RecordingHost() override {
        pageFolders_.reset();
        std::error_code ignored;
        std::filesystem::remove(folder_.string() + ".settings.json", ignored);
    }

    void SetUp() override {
        reset_ = Sim<ReelcastSim::ResetFn>("REEL_Sim_Reset");
        ASSERT_NE(reset_, nullptr);
        reset_();
    }
    void TearDown() override {
        if (reset_ != nullptr) {
            reset_();
        }
    }

    template <class Fn>
    Fn Sim(const char* name) {
        return reinterpret_cast<Fn>(modules_.ResolveFunction(Avcore::kPlayLibraryModule, name));
    }
    ReelcastSim::PortState PortState(int port) {
        ReelcastSim::PortState state{};
        Sim<ReelcastSim::GetPortStateFn>("REEL_Sim_GetPortState")(port, &state);
        return state;
    }
    std::string CallLog() {
        auto log = Sim<ReelcastSim::GetCallLogFn>("REEL_Sim_GetCallLog");
        std::string text(static_cast<size_t>(log(nullptr, 0)) + 1, '\0');
        log(text.data(), static_cast<int>(text.size()));
        text.resize(text.size() - 1);
        return text;
    }

    // A stream port playing without a window, as a live player's port is.
    int OpenPlayingPort() {
        int port = 0;
        EXPECT_EQ(Avcore::Reel::GetFreePort(&context_, &port), 1);
        Avcore::Reel::SetStreamOpenMode(&context_, port, ReelcastApi::kStreamModeLive);
        Avcore::Reel::OpenStream(&context_, port, nullptr, 0, 1 << 20);
        Avcore::Reel::Play(&context_, port, intptr_t{0});
        return port;
    }
    // Feeds frames until the port has decoded `count` more of them.
    bool FeedDecoded(int port, uint32_t& sequence, uint64_t count) {
        const uint64_t target = PortState(port).framesDecoded + count;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (PortState(port).framesDecoded >= target) {
                return true;
            }
            const std::vector<uint8_t> frame = StreamFrame(++sequence);
            Avcore::Reel::InputData(&context_, port, reinterpret_cast<const char*>(frame.data()),
                                    static_cast<int>(frame.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Frames a file port decodes when it plays the file back; -1 when the file does not open.
    int PlayBackFrames(const std::filesystem::path& path) {
        int port = 0;
        Avcore::Reel::GetFreePort(&context_, &port);
        if (Avcore::Reel::OpenFile(&context_, port, path.string().c_str()) == 0) {
            Avcore::Reel::ReleasePort(&context_, port);
            return -1;
        }
        Avcore::Reel::Play(&context_, port, intptr_t{0});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (PortState(port).framesDecoded == 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const int decoded = static_cast<int>(PortState(port).framesDecoded);
        Avcore::Reel::ReleasePort(&context_, port);
        return decoded;
    }

    ModuleManager modules_;
    Foundation::HostFileService fileService_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    const platform::RunFolder own_{"recording"};
    const std::filesystem::path& folder_ = own_.Path();
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    ReelcastSim::ResetFn reset_ = nullptr;
};

}  // namespace RecordingTesting
