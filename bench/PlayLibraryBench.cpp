// Decode-and-render of the play library stand-in: 16 ports at 25 frames per second of 352 x 288
// pictures, each shown in a window of its own. Prints the frames shown per second and the CPU time
// per frame beside libjpeg-turbo decoding the same JPEGs alone (the floor), and their ratio.
#include <dlfcn.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/Windows.h"
#include "sdkshelf/reelcast/ReelcastApi.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/FrameWriter.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace {

// All frames of all ports are queued before the clocks start; then the ports play together while
// main polls their counts until every frame is shown or a time limit passes. The CPU time of the
// whole process over that span, divided by the frames shown, is set against decoding as many of
// the same JPEGs on the main thread. The ports are stopped before that second measurement, because
// work on their threads would be counted in it too.
constexpr int kPorts = 16;
constexpr int kFrameRate = 25;
constexpr int kSeconds = 3;
// 25 * 3 = 75 frames for a port, so 1200 for the 16 ports.
constexpr int kFramesPerPort = kFrameRate * kSeconds;
constexpr int kWidth = 352;
constexpr int kHeight = 288;

// Counts the CPU time of all threads of the process, so decoding on the library's own threads is
// included and sleeping is not. Only the difference of two readings is used.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A picture with detail in it, so its JPEG is of a camera picture's size.
std::vector<uint8_t> MakeJpeg(int index) {
    Streamformat::Picture picture(kWidth, kHeight, Streamformat::Rgb{30, 60, 90});
    // Each index starts its own sequence, so the pictures differ from each other but are the same
    // on every run.
    uint32_t seed = 12345u + static_cast<uint32_t>(index) * 977u;
    for (int block = 0; block < 400; ++block) {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The position and
        // the colours are taken from different bits of the one value.
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>(seed % kWidth);
        const int y = static_cast<int>((seed >> 10) % kHeight);
        picture.FillRect(x, y, 12, 9,
                         Streamformat::Rgb{static_cast<uint8_t>(seed >> 3), static_cast<uint8_t>(seed >> 11),
                                           static_cast<uint8_t>(seed >> 19)});
    }
    picture.DrawText(10, 10, std::to_string(index), 3, Streamformat::Rgb{255, 255, 255});
    return Streamformat::JpegCodec::Encode(picture, 75);
}

std::vector<uint8_t> MakeFrame(uint32_t sequence, const std::vector<uint8_t>& jpeg) {
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = kWidth;
    header.height = kHeight;
    // Widened to 64 bits before multiplying, so the product cannot overflow. At 25 frames per
    // second the stamps are 40 ms apart: sequence 74 gives 2960.
    header.timestampMs = static_cast<uint64_t>(sequence) * 1000 / kFrameRate;
    header.year = 2026;
    header.month = 12;
    header.day = 17;
    header.frameRate = kFrameRate;
    return Streamformat::FrameWriter::Write(header, jpeg);
}

}  // namespace

int main() {
    const char* outDir = std::getenv("PP_OUT_DIR");
    const std::string path = std::string(outDir == nullptr ? "." : outDir) + "/Sdkshelf/Reelcast.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    // Adds the common prefix of the exports: "Play" is looked up as MEDIA_REEL_Play.
    auto get = [&](const char* name) { return dlsym(library, (std::string("MEDIA_REEL_") + name).c_str()); };
    auto getFreePort = reinterpret_cast<ReelcastApi::Fn::GetFreePort>(get("GetFreePort"));
    auto openStream = reinterpret_cast<ReelcastApi::Fn::OpenStream>(get("OpenStream"));
    auto inputData = reinterpret_cast<ReelcastApi::Fn::InputData>(get("InputData"));
    auto play = reinterpret_cast<ReelcastApi::Fn::Play>(get("Play"));
    auto stop = reinterpret_cast<ReelcastApi::Fn::Stop>(get("Stop"));
    auto portState = reinterpret_cast<ReelcastSim::GetPortStateFn>(get("Sim_GetPortState"));

    std::vector<std::vector<uint8_t>> jpegs;
    // One second of distinct pictures. Frame f of every port uses picture f % 25, so each picture
    // comes up three times per port.
    for (int i = 0; i < kFrameRate; ++i) {
        jpegs.push_back(MakeJpeg(i));
    }

    platform::Windows::registerClass(
        platform::WindowClass{"bench-video", &platform::Windows::defaultProcedure});
    std::vector<HWND> windows;
    std::vector<int> ports;
    for (int i = 0; i < kPorts; ++i) {
        // Four windows to a row, edge to edge, so none covers another: window 5 is at (352, 288).
        windows.push_back(platform::Windows::create(platform::WindowSpec{
            "bench-video", "", platform::WS_VISIBLE, (i % 4) * kWidth, (i / 4) * kHeight, kWidth, kHeight}));
        int port = 0;
        getFreePort(&port);
        openStream(port, nullptr, 0, 157286400);
        for (int f = 0; f < kFramesPerPort; ++f) {
            const std::vector<uint8_t> frame = MakeFrame(static_cast<uint32_t>(f), jpegs[f % jpegs.size()]);
            inputData(port, reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
        }
        ports.push_back(port);
    }

    // Both clocks are read after the queueing, which keeps the encoding and the building of frames
    // out of the figures.
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    for (int i = 0; i < kPorts; ++i) {
        play(ports[i], reinterpret_cast<intptr_t>(windows[i]));
    }
    uint64_t shown = 0;
    // Ten times the nominal playing time, 30 seconds, so a port that stalls cannot keep the
    // program waiting forever.
    const auto limit = wallStart + std::chrono::seconds(kSeconds * 10);
    while (std::chrono::steady_clock::now() < limit) {
        // framesShown is a running total for its port, so the sum starts afresh at each poll;
        // carrying it over would count frames twice.
        shown = 0;
        for (int port : ports) {
            ReelcastSim::PortState state{};
            portState(port, &state);
            shown += state.framesShown;
        }
        if (shown >= static_cast<uint64_t>(kPorts) * kFramesPerPort) {
            break;
        }
        // The polling runs in the measured process, and the pause keeps its share of the CPU time
        // small. It can add about 5 ms to the wall time.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Read before the ports are stopped, so stopping them is not measured.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = CpuSeconds() - cpuStart;
    for (int port : ports) {
        stop(port);
    }

    // The floor: the same JPEGs decoded alone, as often as the ports showed frames.
    const double floorStart = CpuSeconds();
    for (uint64_t i = 0; i < shown; ++i) {
        Streamformat::Picture picture;
        // Goes round the pictures just as the ports do: 1200 decodes use each of the 25 pictures
        // 48 times, so both sides decode the same mix.
        const std::vector<uint8_t>& jpeg = jpegs[i % jpegs.size()];
        Streamformat::JpegCodec::Decode(jpeg.data(), jpeg.size(), picture);
    }
    const double floorCpu = CpuSeconds() - floorStart;

    // With no frame shown both figures become 0 instead of a division by zero. As an example, 1.2
    // s of CPU over 1200 frames is 1000 us each.
    const double cpuPerFrameUs = shown == 0 ? 0.0 : cpu * 1e6 / static_cast<double>(shown);
    const double floorPerFrameUs = shown == 0 ? 0.0 : floorCpu * 1e6 / static_cast<double>(shown);
    std::printf("play library: %d ports x %d fps of %dx%d, %llu frames shown in %.2f s\n", kPorts, kFrameRate,
                kWidth, kHeight, static_cast<unsigned long long>(shown), wall);
    std::printf("  frames shown per second: %.1f (asked %d)\n", static_cast<double>(shown) / wall,
                kPorts * kFrameRate);
    std::printf("  CPU per frame, decode and render: %.1f us\n", cpuPerFrameUs);
    std::printf("  CPU per frame, libjpeg-turbo decode alone (floor): %.1f us\n", floorPerFrameUs);
    std::printf("  ratio: %.2f\n", floorPerFrameUs > 0 ? cpuPerFrameUs / floorPerFrameUs : 0.0);
    // Destroyed only after every port was stopped, since the ports were given these windows to
    // draw in.
    for (HWND window : windows) {
        platform::Windows::destroy(window);
    }
    // The status reports completeness, not speed: it is 0 only when exactly 1200 frames were
    // shown, whatever the ratio.
    return shown == static_cast<uint64_t>(kPorts) * kFramesPerPort ? 0 : 1;
}
