// Sixteen windows of live video from a simulated device at 25 frames per second: the live players
// (player manager, live manager, live players, on the play library stand-in, fed by the device SDK
// stand-in on its own threads) beside the play library stand-in fed the same device streams
// directly. Prints frames shown / frames sent over the steady part of the run, the CPU time per
// second of video of each, and their ratio: first on the machine as it is (quiet), then with busy
// threads of its own on every processor (loaded), the same for both; their CPU is not counted.
//
//   LiveVideoBench [--seconds N] [--load THREADS]
//   (30 s, the first 2 s warm up and are not counted; twice the processors this process may run
//   on; --load 0: quiet figures only)
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BusyLoad.h"
#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentHelpers.h"
#include "framework/ITask.h"
#include "framework/ModuleManager.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRealtimeStreamMgrSet.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/CRealtimeStreamPlayerMgr.h"
#include "media/players/CVisibleDecodeDataPublisherMgr.h"
#include "media/players/PlayLibrary.h"
#include "media/players/tests/TimerHost.h"
#include "platform/Windows.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace {

using namespace std::chrono_literals;

// One window per device channel: the device text below offers 16 channels and MakeWindows lays out
// a grid of 4 by 4, so a higher count needs both changed.
constexpr int kWindows = 16;
constexpr const char* kWirelink = "Sdkshelf/Wirelink";
// The address, port, user and password here must agree with the ones Login passes.
const char* kDevices = R"({"devices": [{
  "address": "10.9.9.9", "port": 37777, "channels": 16,
  "users": [{"name": "admin", "password": "pw", "rights": []}],
  "streams": {"main": {"width": 352, "height": 288, "frameRate": 25, "quality": 75}}
}]})";

// User and system time of the whole process, over all its threads. The busy threads are included,
// which is why Measure subtracts their share.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The device side: one logged-in simulated device whose live streams hand every block to a sink.
class Device {
  public:
    using Sink = std::function<void(int channel, const uint8_t* data, int length)>;

    explicit Device(ModuleManager& modules) : modules_(modules) {}

    bool Login() {
        auto setDevices = Resolve<decltype(&WIRELINK_Sim_SetDevicesText)>("WIRELINK_Sim_SetDevicesText");
        auto init = Resolve<WirelinkApi::Fn::InitEx>("WIRELINK_InitEx");
        auto login = Resolve<WirelinkApi::Fn::LoginEx>("WIRELINK_LoginEx");
        // The device text is handed over before the SDK is started and logged in to, so the
        // simulated device is there to be found. A function that does not resolve ends the login
        // here, before anything is called.
        if (!setDevices || !init || !login || setDevices(kDevices) != 1) {
            return false;
        }
        WirelinkApi::InitParam param{};
        param.size = sizeof(param);
        param.version = 22;
        init(nullptr, nullptr, &param);
        WirelinkApi::DeviceInfo info{};
        int32_t error = 0;
        loginHandle_ = login("10.9.9.9", 37777, "admin", "pw", 0, nullptr, &info, &error);
        return loginHandle_ != 0;
    }

    // Starts channel `channel`; its blocks go to `sink` on the SDK's thread.
    int Start(int channel, Sink sink) {
        // Answers the SDK's handle, or 0 when the channel did not start; in that case the sink is
        // dropped and nothing is kept.
        auto realPlay = Resolve<WirelinkApi::Fn::RealPlayEx>("WIRELINK_RealPlayEx");
        auto setData = Resolve<WirelinkApi::Fn::SetRealDataCallBack>("WIRELINK_SetRealDataCallBack");
        const int handle = realPlay(loginHandle_, channel, 0, WirelinkApi::kStreamMain);
        if (handle == 0) {
            return 0;
        }
        // The SDK keeps a raw pointer to this Stream as its user value. It lives on the heap, so
        // its address stays the same when the unique_ptr moves into the map.
        auto stream = std::make_unique<Stream>(Stream{channel, std::move(sink), this});
        // Blocks may arrive before the map entry below exists. That does no harm, since OnData
        // works from the user pointer and does not look into the map.
        setData(handle, &Device::OnData, stream.get());
        std::lock_guard<std::mutex> lock(mutex_);
        streams_[handle] = std::move(stream);
        return handle;
    }
    // The SDK's stop comes before the erase, because the erase frees the Stream that OnData is
    // handed. This order counts on no callback running for the handle once the stop has returned.
    // True only for a handle that Start gave out and that has not been stopped yet.
    bool Stop(int handle) {
        Resolve<WirelinkApi::Fn::StopRealPlay>("WIRELINK_StopRealPlay")(handle);
        std::lock_guard<std::mutex> lock(mutex_);
        return streams_.erase(handle) == 1;
    }
    int64_t Flux(int handle) {
        return Resolve<WirelinkApi::Fn::GetStatiscFlux>("WIRELINK_GetStatiscFlux")(loginHandle_, handle);
    }
    uint64_t FramesSent() const { return sent_.load(); }
    // Resets the simulator where that function resolves, and otherwise does nothing. Callers stop
    // their streams first.
    void Finish() {
        if (auto reset = Resolve<decltype(&WIRELINK_Sim_Reset)>("WIRELINK_Sim_Reset")) {
            reset();
        }
    }

  private:
    // What one callback needs: the channel to report, the sink to feed and the device whose
    // counter it raises. The device pointer is not owned.
    struct Stream {
        int channel;
        Sink sink;
        Device* device;
    };
    // Looks the name up on every call and casts the result to Fn unchecked, so the type given must
    // match the function of that name.
    template <class Fn>
    Fn Resolve(const char* name) {
        return reinterpret_cast<Fn>(modules_.ResolveFunction(kWirelink, name));
    }
    // Counts one frame per callback, and does so before the sink runs: a block still being handled
    // is already sent but perhaps not yet shown.
    static void OnData(int32_t, int32_t, const uint8_t* data, int32_t length, void* user) {
        auto* stream = static_cast<Stream*>(user);
        stream->device->sent_.fetch_add(1);
        stream->sink(stream->channel, data, length);
    }

    ModuleManager& modules_;
    int32_t loginHandle_ = 0;
    // Guards streams_ alone; sent_ is atomic, because SDK threads raise it while the measuring
    // thread reads it.
    std::mutex mutex_;
    std::map<int, std::unique_ptr<Stream>> streams_;
    std::atomic<uint64_t> sent_{0};
};

// The component thread of the run (the players' tests' own): tasks from other threads wait there.
using PlayersTesting::ComponentThread;
// RunTask answers an int.
struct TaskPoster {
    ComponentThread* thread;
    // Adapts the bool of ComponentThread::Post to the int that the RunTask delegate returns: 1 for
    // true, 0 for false.
    int Post(Foundation::ITask* task) { return thread->Post(task) ? 1 : 0; }
};

std::vector<HWND> MakeWindows() {
    platform::Windows::registerClass(
        platform::WindowClass{"bench-video", &platform::Windows::defaultProcedure});
    std::vector<HWND> windows;
    for (int i = 0; i < kWindows; ++i) {
        // Fills rows of four from the top left: window 6 is in column 2 of row 1, at (640, 180).
        // The sixteen together cover 1280 x 720.
        windows.push_back(platform::Windows::create(platform::WindowSpec{
            "bench-video", "", platform::WS_VISIBLE, (i % 4) * 320, (i / 4) * 180, 320, 180}));
    }
    return windows;
}

// What one run yields over its counted part. The CPU figure is for all sixteen windows together,
// not per window.
struct Figures {
    double shownPerSent = 0;
    double cpuPerVideoSecond = 0;
    uint64_t sent = 0;
    uint64_t shown = 0;
};

uint64_t FramesShown(ModuleManager& modules, const std::vector<int>& ports) {
    auto state = reinterpret_cast<ReelcastSim::GetPortStateFn>(
        modules.ResolveFunction(Avcore::kPlayLibraryModule, "REEL_Sim_GetPortState"));
    uint64_t shown = 0;
    for (int port : ports) {
        ReelcastSim::PortState s{};
        // A port whose state call answers 0 adds nothing to the sum, so a window without a working
        // port shows up as a lower shown count.
        if (state(port, &s) != 0) {
            shown += s.framesShown;
        }
    }
    return shown;
}

// Counts from the end of the warm-up to the end of the run; `load` busy threads run through the
// warm-up and the run, and their CPU is left out.
template <class Shown>
Figures Measure(Device& device, double seconds, int load, Shown shown) {
    // The load starts before the warm-up, so the players settle under the same conditions they are
    // measured in. With a load of 0 no thread is started.
    BusyLoad busy(load);
    std::this_thread::sleep_for(2s);
    // These are running totals, so the figures are differences between two readings. A frame sent
    // before this point but shown after it counts as shown only, so shown per sent can come out
    // slightly above 1.
    const uint64_t sent0 = device.FramesSent();
    const uint64_t shown0 = shown();
    const double cpu0 = CpuSeconds();
    const double busy0 = busy.CpuSeconds();
    // The warm-up is part of the run's length: 30 s leave 28 s counted. The length must therefore
    // be above 2 s, and main sees to it that it is at least 3.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds - 2));
    Figures figures;
    figures.sent = device.FramesSent() - sent0;
    figures.shown = shown() - shown0;
    // The busy threads' share is taken out of the process's total. If the process used 40 s and
    // the busy threads 30 s of it, 10 s remain, which over 28 s of video gives 0.357 per second.
    const double cpu = (CpuSeconds() - cpu0) - (busy.CpuSeconds() - busy0);
    // Stopped only after the last reading, so the load holds for the whole counted time, while the
    // caller's teardown runs without it.
    busy.Stop();
    figures.shownPerSent =
        figures.sent == 0 ? 0 : static_cast<double>(figures.shown) / static_cast<double>(figures.sent);
    figures.cpuPerVideoSecond = cpu / (seconds - 2);
    return figures;
}

// The sets the live players read, with the device's live streams and the windows behind them.
struct LiveSets {
    // The device is not owned and must outlive the streams started through here.
    Device* device;
    std::vector<HWND> windows;
    // Window ids are the node number plus one, and GetWindowHandle undoes this: node 0 has id 1
    // and gets windows[0]. Ids outside 1 to 16 give a null handle.
    int GetWindowId(int node, int) { return node + 1; }
    HWND GetWindowHandle(int windowId) {
        return windowId >= 1 && windowId <= kWindows ? windows[windowId - 1] : nullptr;
    }
    bool HasDeviceAuthority(int, const char*) { return true; }
    // Must be the name under which RunLivePlayers registers the stream set.
    const char* GetNetProtocolType() { return "Protocol2"; }
    int StartRealPlay(int, int channel, int, int,
                      const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler* data, int*) {
        // Copied, because the blocks arrive on the SDK's thread after this call has returned, when
        // the caller's handler may be gone.
        Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler handler = *data;
        return device->Start(channel, [handler](int, const uint8_t* block, int length) {
            handler(1, 0, const_cast<unsigned char*>(block), length);
        });
    }
    bool StopRealPlay(int handle) { return device->Stop(handle); }
    int GetFlux(int handle) { return static_cast<int>(device->Flux(handle)); }
};

// Registers a zero-filled set under the given name and returns it, so that the caller can bind the
// delegates it wants to answer. The others stay as the zero fill left them unless a component
// binds them.
template <class Set>
Foundation::CSharedPtr<Set> RegisterEmpty(Foundation::CHostRegistries& registries, const char* objectName) {
    auto set = Foundation::MakeZeroFilledShared<Set>();
    Foundation::Any holder(set);
    registries.Interfaces().RegisterInterface(objectName, Foundation::TypeNameKey<Set>(), &holder);
    return set;
}
// Takes over the raw pointer: the shared pointer owns it from here on, so the caller must not
// delete it, and may use it only while the registry still holds it.
template <class T>
void RegisterObject(Foundation::CHostRegistries& registries, T* object) {
    Foundation::CSharedPtr<T> shared(object);
    Foundation::Any holder(shared);
    registries.Interfaces().RegisterInterface("", Foundation::TypeNameKey<T>(), &holder);
}

Figures RunLivePlayers(ModuleManager& modules, double seconds, int load) {
    Device device(modules);
    if (!device.Login()) {
        std::fprintf(stderr, "the simulated device did not log in\n");
        std::exit(1);
    }
    ComponentThread componentThread;
    TaskPoster poster{&componentThread};
    Foundation::CHostRegistries registries;
    ComponentContext context{};
    registries.FillContext(context, &modules);
    // The context hands work to the component thread in two ways; this one goes through the poster
    // because its delegate returns an int.
    context.RunTask.bind(&poster, &TaskPoster::Post);
    context.RunAndReleaseTask.bind(&componentThread, &ComponentThread::Post);
    Foundation::CSignal0<> interfaceInstantiation;
    Foundation::CSignal0<> implComLoaded;
    Foundation::CSignal0<> pluginInitialized;
    // The signals are registered before the managers are created, since those receive the context
    // and may look the signals up through it. They are emitted further down, once all three
    // managers are registered.
    registries.Signals().RegisterSignal("InterfaceInstantiationSignal", &interfaceInstantiation);
    registries.Signals().RegisterSignal("ImplComLoaded", &implComLoaded);
    registries.Signals().RegisterSignal("PluginInitializedSignal", &pluginInitialized);

    LiveSets sets{&device, MakeWindows()};
    // Nothing here binds this set, yet GetPlayPort is called on it below, so it counts on the
    // managers to have filled it in by then.
    auto players = RegisterEmpty<Partsdeck::IPlayerMgrSet>(registries, "");
    auto display = RegisterEmpty<Partsdeck::IMultiNodeDisplayMgrSet>(registries, "");
    display->GetWindowId.bind(&sets, &LiveSets::GetWindowId);
    display->GetWindowHandle.bind(&sets, &LiveSets::GetWindowHandle);
    auto customer = RegisterEmpty<Partsdeck::ICustomerInfoSet>(registries, "");
    customer->HasDeviceAuthority.bind(&sets, &LiveSets::HasDeviceAuthority);
    customer->GetNetProtocolType.bind(&sets, &LiveSets::GetNetProtocolType);
    auto streams = RegisterEmpty<Partsdeck::IRealtimeStreamMgrSet>(registries, "Protocol2");
    streams->StartRealPlay.bind(&sets, &LiveSets::StartRealPlay);
    streams->StopRealPlay.bind(&sets, &LiveSets::StopRealPlay);
    streams->GetFlux.bind(&sets, &LiveSets::GetFlux);
    RegisterObject(registries, new Avcore::CPlayerMgr(&context));
    RegisterObject(registries, new Avcore::CVisibleDecodeDataPublisherMgr(&context));
    // The raw pointer is kept for the calls below; the registry owns the object, so it is valid
    // until ClearInterfaces.
    auto* live = new Avcore::CRealtimeStreamPlayerMgr(&context);
    RegisterObject(registries, live);
    // The three stages come in this order and before the first connection, so that the managers
    // have been told of each stage when the videos are opened.
    interfaceInstantiation.Emit();
    implComLoaded.Emit();
    pluginInitialized.Emit();

    std::vector<int> ports;
    for (int node = 0; node < kWindows; ++node) {
        const int playerId = live->ConnectRealVideo(1, node, 0, node, 1, 0);
        // A failed connection is kept as port 0, so one window that does not start does not end
        // the run.
        ports.push_back(playerId > 0 ? players->GetPlayPort(playerId) : 0);
    }
    const Figures figures = Measure(device, seconds, load, [&] { return FramesShown(modules, ports); });
    // The streams end first, while the device and the windows they use still exist.
    // ClearInterfaces then lets go of the managers while the context, the signals and the sets are
    // alive; left to the end of the scope, those would be destroyed before the registries. The
    // windows go last.
    live->DisConnectAllRealVideo();
    device.Finish();
    registries.ClearInterfaces();
    for (HWND window : sets.windows) {
        platform::Windows::destroy(window);
    }
    return figures;
}

// The play library alone: the same device streams fed straight into ports playing into windows.
Figures RunLibraryAlone(ModuleManager& modules, double seconds, int load) {
    Device device(modules);
    device.Login();
    ComponentContext context{};
    // The library wrappers called below are handed this context, and function lookup is the one
    // delegate this run binds in it.
    context.ResolveFunction.bind(&modules, &ModuleManager::ResolveFunction);
    const std::vector<HWND> windows = MakeWindows();
    std::vector<int> ports(kWindows, 0);
    std::vector<int> handles;
    for (int i = 0; i < kWindows; ++i) {
        // The port is opened and playing before the device starts, so the first block already
        // finds a stream to go into.
        Avcore::Reel::GetFreePort(&context, &ports[i]);
        Avcore::Reel::SetStreamOpenMode(&context, ports[i], ReelcastApi::kStreamModeLive);
        Avcore::Reel::OpenStream(&context, ports[i], nullptr, 1, 157286400);
        Avcore::Reel::Play(&context, ports[i], Avcore::PlayWindow(windows[i]));
        // The callback gets its own copy of the port number. It holds the context by reference,
        // which works because the streams are stopped before this function returns.
        const int port = ports[i];
        handles.push_back(device.Start(i, [&context, port](int, const uint8_t* data, int length) {
            Avcore::Reel::InputData(&context, port, reinterpret_cast<const char*>(data), length);
        }));
    }
    const Figures figures = Measure(device, seconds, load, [&] { return FramesShown(modules, ports); });
    // The device streams stop before the ports are closed, since their callbacks feed those ports.
    // Each port is then taken down in the reverse order of its setup.
    for (int handle : handles) {
        device.Stop(handle);
    }
    for (int port : ports) {
        Avcore::Reel::Stop(&context, port);
        Avcore::Reel::CloseStream(&context, port);
        Avcore::Reel::ReleasePort(&context, port);
    }
    device.Finish();
    for (HWND window : windows) {
        platform::Windows::destroy(window);
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 30;
    int load = BusyLoad::DefaultThreads();
    // The bound leaves room for a value after the option, so an option given last without one is
    // ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            // At least 3 s, which leaves 1 s to count after the warm-up. Text that is not a number
            // reads as 0 and so becomes 3.
            seconds = std::max(3.0, std::atof(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--load") == 0) {
            // A negative number or text that is not a number becomes 0, which means quiet figures
            // only.
            load = std::max(0, std::atoi(argv[i + 1]));
        }
    }
    const char* out = std::getenv("PP_OUT_DIR");
    ModuleManager modules;
    modules.SetHostFolder(out == nullptr ? "." : out);
    if (modules.ResolveFunction(Avcore::kPlayLibraryModule, "REEL_OpenStream") == nullptr ||
        modules.ResolveFunction(kWirelink, "WIRELINK_RealPlayEx") == nullptr) {
        std::printf("SKIPPED: the play library or device SDK stand-in is not built in %s\n",
                    out == nullptr ? "." : out);
        return 0;
    }
    std::printf("%d windows of live video, 25 frames/s, %.0f s (the first 2 s not counted); %d processors\n",
                kWindows, seconds, BusyLoad::Processors());
    // Flushed so that the heading appears at once even when the output goes to a pipe; the first
    // figures come only after two full runs.
    std::fflush(stdout);
    // Quiet first, then loaded, with both players run one after the other under the same load. At
    // 30 s a run, the four runs take about two minutes.
    for (int busy : {0, load}) {
        const Figures players = RunLivePlayers(modules, seconds, busy);
        const Figures alone = RunLibraryAlone(modules, seconds, busy);
        const std::string label = busy == 0 ? "quiet" : "loaded (" + std::to_string(busy) + " busy threads)";
        std::printf("%s:\n", label.c_str());
        std::printf("%-28s %14s %14s %14s %18s\n", "", "frames sent", "frames shown", "shown / sent",
                    "CPU s per video s");
        std::printf("%-28s %14llu %14llu %14.3f %18.3f\n", "live players",
                    static_cast<unsigned long long>(players.sent), static_cast<unsigned long long>(players.shown),
                    players.shownPerSent, players.cpuPerVideoSecond);
        std::printf("%-28s %14llu %14llu %14.3f %18.3f\n", "play library alone",
                    static_cast<unsigned long long>(alone.sent), static_cast<unsigned long long>(alone.shown),
                    alone.shownPerSent, alone.cpuPerVideoSecond);
        // Ratios of the two rows above: 0.950 shown per sent beside 0.990 gives 0.960. A CPU ratio
        // above 1 means that the live players cost more than the library alone. A zero divisor
        // prints 0 instead.
        std::printf("%s: ratio live players / library alone: shown per sent %.3f, CPU %.3f (goal for shown / sent: "
                    "1.0)\n",
                    label.c_str(), alone.shownPerSent == 0 ? 0 : players.shownPerSent / alone.shownPerSent,
                    alone.cpuPerVideoSecond == 0 ? 0 : players.cpuPerVideoSecond / alone.cpuPerVideoSecond);
        std::fflush(stdout);
        // With a load of 0 the second pass would repeat the quiet one, so it is left out.
        if (load == 0) {
            break;
        }
    }
    return 0;
}
