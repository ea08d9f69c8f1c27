#pragma once
// Loads the play library stand-in as its callers do (by file and exported name) and makes frames of
// our stream format for it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Windows.h"
#include "sdkshelf/reelcast/ReelcastApi.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/FrameWriter.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace ReelcastTesting {

inline std::string OutDir() {
    const char* dir = std::getenv("PP_OUT_DIR");
    return dir == nullptr ? "." : dir;
}

class ReelLibrary {
  public:
    // "Sdkshelf/Reelcast.so" with "MEDIA_", or "Reelguard.so" without a prefix.
    ReelLibrary(const std::string& file, std::string prefix) : prefix_(std::move(prefix)) {
        handle_ = dlopen((OutDir() + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    bool Loaded() const { return handle_ != nullptr; }

    template <class Fn>
    Fn Get(const std::string& name) const {
        return reinterpret_cast<Fn>(dlsym(handle_, (prefix_ + "REEL_" + name).c_str()));
    }

    std::string CallLog() const {
        auto get = Get<ReelcastSim::GetCallLogFn>("Sim_GetCallLog");
        std::string text(static_cast<size_t>(get(nullptr, 0)) + 1, '\0');
        text.resize(static_cast<size_t>(get(text.data(), static_cast<int>(text.size()))));
        return text;
    }
    ReelcastSim::PortState State(int port) const {
        ReelcastSim::PortState state{};
        Get<ReelcastSim::GetPortStateFn>("Sim_GetPortState")(port, &state);
        return state;
    }

  private:
    void* handle_ = nullptr;
    std::string prefix_;
};

// REEL(lib, Play)(port, 0): the library's function of that name with its declared type.
#define REEL(library, name) (library).Get<ReelcastApi::Fn::name>(#name)

// A picture whose four quarters have their own colours, so position and scale show in pixels.
inline Streamformat::Picture QuarterPicture(int width, int height, uint8_t shade) {
    Streamformat::Picture picture(width, height, Streamformat::Rgb{shade, 40, 200});
    picture.FillRect(width / 2, 0, width - width / 2, height / 2, Streamformat::Rgb{250, shade, 10});
    picture.FillRect(0, height / 2, width / 2, height - height / 2, Streamformat::Rgb{10, 250, shade});
    picture.FillRect(width / 2, height / 2, width - width / 2, height - height / 2,
                     Streamformat::Rgb{240, 240, 240});
    return picture;
}

inline std::vector<uint8_t> VideoFrame(uint32_t sequence, uint64_t stampMs, int width = 64, int height = 48,
                                       uint16_t frameRate = 25) {
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.timestampMs = stampMs;
    header.year = 2026;
    header.month = 12;
    header.day = 17;
    header.hour = 3;
    header.minute = 4;
    header.second = static_cast<int16_t>(stampMs / 1000 % 60);
    header.frameRate = frameRate;
    header.flags = Streamformat::kFlagKeyFrame;
    return Streamformat::FrameWriter::Write(
        header, Streamformat::JpegCodec::Encode(
                    QuarterPicture(width, height, static_cast<uint8_t>(sequence * 7)), 90));
}

// Waits for a condition without a fixed sleep; false when it did not come true in time.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A visible top-level window of the simulated desktop, destroyed with the object.
class TestWindow {
  public:
    TestWindow(int width, int height) {
        platform::Windows::registerClass(
            platform::WindowClass{"reelcast-test", &platform::Windows::defaultProcedure});
        handle = platform::Windows::create(
            platform::WindowSpec{"reelcast-test", "", platform::WS_VISIBLE, 0, 0, width, height});
    }
    ~TestWindow() { platform::Windows::destroy(handle); }
    intptr_t AsPlayWindow() const { return reinterpret_cast<intptr_t>(handle); }

    HWND handle = nullptr;
};

}  // namespace ReelcastTesting
