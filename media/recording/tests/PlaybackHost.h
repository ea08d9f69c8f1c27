/*
 * Lets a test play both sides of a playback: the classes start streams through delegates bound to
 * StreamFake, which files each start under a handle, and the test then pushes blocks and positions
 * into that handle's delegates. Starts, stops and feeds share one mutex, which is not held while a
 * delegate runs. Player statuses travel the other way, into a list with its own mutex, once
 * StartUpWithStatus has been called. The play library and its module manager live for the whole
 * process, so the fixture resets the library both when it is built and when it goes.
 */
#pragma once
// A host for the playback classes: the live-view host's registries and set fakes, the real player
// manager, the play library stand-in loaded by module name from the install folder (its call log
// shows what the classes asked of it), and fakes of the device client's playback-stream, record-query
// and file sets that the tests drive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/ModuleManager.h"
#include "interfaces/INameFormatConfigMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/IRemoteFileStreamMgrSet.h"
#include "interfaces/IRemoteInfoQueryingSet.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/PlayLibrary.h"
#include "media/players/tests/LiveHost.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/streamformat/FrameWriter.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace PlaybackTesting {

using namespace std::chrono_literals;

// Without PP_OUT_DIR the modules are looked for in the current directory.
inline std::string OutDir() {
    const char* dir = std::getenv("PP_OUT_DIR");
    return dir == nullptr ? "." : dir;
}

// Polls every 2 ms for up to 10 seconds; false means the time ran out. The condition runs on the
// calling thread without any lock, so it must take those it needs.
inline bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// One frame of the simulated stream showing the given record time.
inline std::vector<uint8_t> RecordFrame(uint32_t sequence, int hour, int minute, int second) {
    // Encoded once and reused, as frames differ only in their headers.
    static const std::vector<uint8_t> jpeg =
        Streamformat::JpegCodec::Encode(Streamformat::Picture(64, 48, {20, 40, 60}), 70);
    Streamformat::FrameHeader header{};
    header.kind = Streamformat::kFrameVideoJpeg;
    header.sequence = sequence;
    header.width = 64;
    header.height = 48;
    // 40 ms a frame agrees with the frame rate of 25 set below: sequence 25 is stamped 1000 ms.
    // The ull suffix makes the product 64 bits wide.
    header.timestampMs = sequence * 40ull;
    header.year = 2026;
    header.month = 3;
    header.day = 14;
    header.hour = static_cast<int16_t>(hour);
    header.minute = static_cast<int16_t>(minute);
    header.second = static_cast<int16_t>(second);
    header.frameRate = 25;
    header.flags = Streamformat::kFlagKeyFrame;
    return Streamformat::FrameWriter::Write(header, jpeg);
}

// The device client's playback streams: handles from 900 up; the test feeds each stream's delegates.
struct StreamFake {
    using Set = Partsdeck::IRemoteFileStreamMgrSet;
    struct Stream {
        Set::DataHandler data;
        Set::PositionHandler position;
        int deviceId = 0;
        std::string fileInfo;
        std::string locateTime;
    };
    std::mutex mutex;
    std::map<int, Stream> streams;
    std::vector<std::string> log;
    // Incremented before use, so the first stream started by PlayBackByRecordFile gets 901.
    int nextHandle = 900;
    int answer = 0;  // a handle to answer instead of a new one when nonzero

    int PlayBackByRecordFile(int deviceId, const char* fileInfo, const char* locateTime,
                             const Set::DataHandler* data, const Set::PositionHandler* position, int*) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back("play " + std::to_string(deviceId) + " " + locateTime);
        // A forced answer is logged but stores no stream, so feeding a handle that was only
        // answered this way reaches no delegate.
        if (answer != 0) {
            return answer;
        }
        // The delegates and strings are copied, so the entry does not depend on the caller's
        // pointers after the call. Neither string may be null here.
        streams[++nextHandle] = {*data, *position, deviceId, fileInfo, locateTime};
        return nextHandle;
    }
    int PlayBackByFileInfo(int deviceId, const char* fileInfo, const char* locateTime,
                           const Set::DataHandler* data, const Set::PositionHandler* position, int* error) {
        {
            // The inner scope gives the mutex back before PlayBackByRecordFile locks it again;
            // holding it across that call would deadlock. The log therefore shows "found record"
            // followed by a "play" line.
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back("found record");
        }
        return PlayBackByRecordFile(deviceId, fileInfo, locateTime, data, position, error);
    }
    // The later start, held until the test finishes it.
    PlayersTesting::LaterStartFake<Stream> laterStarts;
    // The constructor of PlaybackHost does not bind this method, so a test that wants later starts
    // binds it itself. Returning true only accepts the request; the outcome waits for FinishLater.
    bool PlayBackLater(const Set::PlaybackRequest* request, const Partsdeck::LaterAnswer* answer) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back("playLater " + std::to_string(request->deviceID) + " " + std::to_string(request->kind));
        // A null locate time is stored as an empty string, because a std::string cannot be built
        // from null.
        laterStarts.Hold({*request->data, *request->position, request->deviceID, request->fileInfo,
                          request->locateTime == nullptr ? "" : request->locateTime},
                         *answer);
        return true;
    }
    // Hands over the map, mutex and handle counter that immediate starts use. The mutex is not
    // locked here, since the stop callback locks it itself.
    void FinishLater(size_t index, bool started) {
        laterStarts.FinishInto(index, started, mutex, streams, nextHandle,
                               [this](int handle) { StopPlayBack(handle); });
    }
    // Accepts any handle and step, even for a stream that is not open; the log is the only trace.
    bool FastPlayBackEx(int handle, int step) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back("speed " + std::to_string(handle) + " " + std::to_string(step));
        return true;
    }
    // True only when the handle was open: stopping 901 twice answers true, then false. Both calls
    // are logged.
    bool StopPlayBack(int handle) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back("stop " + std::to_string(handle));
        return streams.erase(handle) == 1;
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    // Returns a copy so that its delegates can be called without the lock. An unknown handle gives
    // a Stream with empty delegates.
    Stream Find(int handle) {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = streams.find(handle);
        return found == streams.end() ? Stream{} : found->second;
    }
    // The map is sorted and handles grow, so the last key is the latest stream still open; 0 means
    // there is none.
    int Newest() {
        std::lock_guard<std::mutex> lock(mutex);
        return streams.empty() ? 0 : streams.rbegin()->first;
    }
    // A block from "the device", on a thread of its own; the data delegate's answer.
    bool Feed(int handle, std::vector<uint8_t> block) {
        // Copied out first, so a delegate that calls StopPlayBack while it runs does not meet a
        // mutex already held by this thread's caller.
        Stream stream = Find(handle);
        bool accepted = false;
        // The join keeps the captured references valid and makes the result readable afterwards.
        // It also means the test must not hold a lock the delegate needs.
        std::thread([&] {
            accepted =
                !stream.data.empty() && stream.data(1, 0, block.data(), static_cast<int>(block.size()));
        }).join();
        return accepted;
    }
    void Position(int handle, int total, int position) {
        // Positions for a stopped or unknown handle are dropped silently.
        Stream stream = Find(handle);
        std::thread([&] {
            if (!stream.position.empty()) {
                stream.position(total, position, 0);
            }
        }).join();
    }
};

class PlaybackHost : public PlayersTesting::LiveHost {
  protected:
    PlaybackHost() {
        // The classes resolve library functions through the same manager as Sim, so the call log
        // read by the test is the one their calls went into.
        context_.ResolveFunction.bind(&Modules(), &ModuleManager::ResolveFunction);
        Sim<ReelcastSim::ResetFn>("REEL_Sim_Reset")();
        auto streams = RegisterEmpty<Partsdeck::IRemoteFileStreamMgrSet>("Protocol2");
        streams->PlayBackByFileInfo.bind(&streams_, &StreamFake::PlayBackByFileInfo);
        streams->PlayBackByRecordFile.bind(&streams_, &StreamFake::PlayBackByRecordFile);
        streams->FastPlayBackEx.bind(&streams_, &StreamFake::FastPlayBackEx);
        streams->StopPlayBack.bind(&streams_, &StreamFake::StopPlayBack);
        RegisterEmpty<Partsdeck::IRemoteFileStreamMgrSet>("Protocol3");
        RegisterEmpty<Partsdeck::INameFormatConfigMgrSet>("");
        customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
        // The field is read at each call, so a test can change productField_ after construction.
        customer_->GetProductField.bind(this, &PlaybackHost::ProductField);
        fakes_.rights.insert({"Replay_01", "Replay_02", "Replay_03"});
        playerManager_ = new Avcore::CPlayerMgr(&context_);
        RegisterObject(playerManager_);
    }
    ~PlaybackHost() override { Sim<ReelcastSim::ResetFn>("REEL_Sim_Reset")(); }

    void StartUpWithStatus() {
        StartUp();
        // Statuses are collected from this point on; a test that calls plain StartUp finds the
        // list empty.
        playerSet_->ConnectAllPlayerStatus(
            Partsdeck::IPlayerMgrSet::StatusHandler(this, &PlaybackHost::OnStatus));
    }

    // Loaded once for the test program: objects that outlive a fixture may still call the library.
    static ModuleManager& Modules() {
        // Never deleted, and the folder is read from the environment only on first use.
        static ModuleManager* modules = [] {
            auto* manager = new ModuleManager;
            manager->SetHostFolder(OutDir());
            return manager;
        }();
        return *modules;
    }
    template <class Fn>
    Fn Sim(const char* name) {
        // The cast checks nothing: Fn has to match the exported function's real signature.
        return reinterpret_cast<Fn>(Modules().ResolveFunction(Avcore::kPlayLibraryModule, name));
    }
    // The play library's calls since the last clear, one "REEL_Play(3,0)" per line.
    std::vector<std::string> ReelCalls() {
        // Room for 65536 characters, filled with zeros beforehand.
        std::vector<char> text(1 << 16);
        Sim<ReelcastSim::GetCallLogFn>("REEL_Sim_GetCallLog")(text.data(), static_cast<int>(text.size()));
        std::vector<std::string> lines;
        std::istringstream in(text.data());
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    void ClearReelCalls() { Sim<ReelcastSim::ClearCallLogFn>("REEL_Sim_ClearCallLog")(); }
    ReelcastSim::PortState PortState(int port) {
        ReelcastSim::PortState state{};
        Sim<ReelcastSim::GetPortStateFn>("REEL_Sim_GetPortState")(port, &state);
        return state;
    }
    int PortsInUse() {
        ReelcastSim::LibraryState state{};
        Sim<ReelcastSim::GetLibraryStateFn>("REEL_Sim_GetLibraryState")(&state);
        return state.portsInUse;
    }

    // Player statuses as "window player status".
    std::vector<std::string> Statuses() {
        std::lock_guard<std::mutex> lock(statusMutex_);
        return statuses_;
    }
    int CountStatus(int status) {
        int count = 0;
        // The leading space makes the whole last field match: status 3 looks for " 3", which "1 5
        // 13" does not end with.
        const std::string tail = " " + std::to_string(status);
        for (const std::string& line : Statuses()) {
            count +=
                line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
        }
        return count;
    }

    std::string productField_;
    StreamFake streams_;
    Avcore::CPlayerMgr* playerManager_ = nullptr;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;

  private:
    const char* ProductField() { return productField_.c_str(); }
    bool OnStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                  Partsdeck::IPlayerMgrSet::PlayingSubState) {
        std::lock_guard<std::mutex> lock(statusMutex_);
        // The playing sub-state is not recorded, so changes that differ only in it give identical
        // lines.
        statuses_.push_back(std::to_string(windowId) + " " + std::to_string(playerId) + " " +
                            std::to_string(static_cast<int>(status)));
        return true;
    }
    std::mutex statusMutex_;
    std::vector<std::string> statuses_;
};

}  // namespace PlaybackTesting
