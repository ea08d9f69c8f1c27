/*
 * Lets a test start a download as the page does and then play the device's part in it. A start
 * reaches the delegates bound in the constructor, which log the call and keep copies of the
 * caller's data and position handlers under a new handle. The test pushes blocks and position
 * reports through those handlers and reads the outcome from the log, the page events, the timers
 * and the files. A mutex guards the streams and the log because handlers run on other threads. The
 * fixtures build their object under test first and call StartWithProtocol after it.
 */
#pragma once
// A host for the download classes: the recording host (files in a temporary folder, the play library
// stand-in), the real download registry, customer facts with rights, folders and products the test
// sets, timers the test fires, and the device client's playback streams as a fake whose delegates the
// test drives from threads of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/IDownloadMgrSet.h"
#include "interfaces/IRemoteFileStreamMgrSet.h"
#include "media/recording/CDownloadMgr.h"
#include "media/recording/tests/RecordingHost.h"
#include "media/recording/tests/TimersFake.h"

namespace DownloadTesting {

// Playback streams of the device client: handles from 700 up.
struct StreamsFake {
    using Set = Partsdeck::IRemoteFileStreamMgrSet;
    struct Stream {
        Set::DataHandler data;
        Set::PositionHandler position;
        std::string fileInfo;
    };
    // Guards streams, log and the handle counter. It is not recursive, so no handler may run while
    // it is held.
    std::mutex mutex;
    std::map<int, Stream> streams;
    std::vector<std::string> log;
    // Raised before use, so the first stream gets 701. After a successful start it equals the
    // newest handle, which is how the tests address the stream they just opened.
    int nextHandle = 700;
    // While set, a direct start is still logged but answers the handle 0 and keeps no stream.
    bool refuse = false;

    int Open(const char* kind, const char* fileInfo, const Set::DataHandler* data,
             const Set::PositionHandler* position) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(std::string(kind) + " " + fileInfo);
        if (refuse) {
            return 0;
        }
        // The handlers are copied because they arrive as pointers and are called long after this
        // call has returned.
        streams[++nextHandle] = {*data, *position, fileInfo};
        return nextHandle;
    }
    int PlayBackByFileInfo(int, const char* fileInfo, const char*, const Set::DataHandler* data,
                           const Set::PositionHandler* position, int*) {
        return Open("file", fileInfo, data, position);
    }
    int PlayBackByTime(int, int, const char* fileInfo, const Devlink::RecordTime* start,
                       const Devlink::RecordTime* end, const Set::DataHandler* data,
                       const Set::PositionHandler* position, int*) {
        char span[64];
        // The log line carries the time of day without the date, such as "time 08:00:00-08:00:05"
        // followed by the file info.
        std::snprintf(span, sizeof(span), "time %02d:%02d:%02d-%02d:%02d:%02d", start->hour, start->minute,
                      start->second, end->hour, end->minute, end->second);
        return Open(span, fileInfo, data, position);
    }
    // The later start, held until the test finishes it.
    PlayersTesting::LaterStartFake<Stream> laterStarts;
    bool PlayBackLater(const Set::PlaybackRequest* request, const Partsdeck::LaterAnswer* answer) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back("later " + std::to_string(request->kind) + " " + request->fileInfo);
        // Nothing enters streams yet: the handlers and the answer are copied and wait for
        // FinishLater, so the caller sees an accepted request without a handle.
        laterStarts.Hold({*request->data, *request->position, request->fileInfo}, *answer);
        return true;
    }
    void FinishLater(size_t index, bool started) {
        // The stop callback takes the mutex itself, so it cannot be called with the mutex held.
        laterStarts.FinishInto(index, started, mutex, streams, nextHandle,
                               [this](int handle) { StopPlayBack(handle); });
    }
    bool StopPlayBack(int handle) {
        std::lock_guard<std::mutex> lock(mutex);
        // Logged before the lookup, so a second stop of one handle shows in the log too, although
        // it returns false. Tests that count stops rely on this to notice a repeated one.
        log.push_back("stop " + std::to_string(handle));
        return streams.erase(handle) == 1;
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    int Count(const std::string& prefix) {
        int count = 0;
        // Log() hands out a copy and has released the mutex by the time the lines are compared. A
        // line counts when it begins with the prefix, so "stop" matches "stop 701".
        for (const std::string& line : Log()) {
            count += line.rfind(prefix, 0) == 0;
        }
        return count;
    }
    Stream Find(int handle) {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = streams.find(handle);
        // A copy, so the caller can run the handlers without the mutex; a handler that stops its
        // own stream would otherwise deadlock in StopPlayBack. An unknown or stopped handle gives
        // empty handlers, which Feed and Position skip.
        return found == streams.end() ? Stream{} : found->second;
    }
    // What the device sends, each on a thread of its own as the SDK's callbacks come.
    void Feed(int handle, const std::vector<uint8_t>& block) {
        Stream stream = Find(handle);
        std::vector<uint8_t> bytes = block;
        std::thread([&] {
            if (!stream.data.empty()) {
                // The handler gets a writable copy of the block. The join makes the delivery
                // complete before Feed returns, so a test can check the result on its next line.
                stream.data(1, 0, bytes.data(), static_cast<int>(bytes.size()));
            }
        }).join();
    }
    void Position(int handle, int total, int received, int failure = 0) {
        Stream stream = Find(handle);
        std::thread([&] {
            if (!stream.position.empty()) {
                stream.position(total, received, failure);
            }
        }).join();
    }
};

class DownloadHost : public RecordingTesting::RecordingHost {
  protected:
    DownloadHost() {
        // Kept by the fixture so that a test can call the registry's delegates directly, or clear
        // one to see how a download copes without it.
        registrySet_ = RegisterEmpty<Partsdeck::IDownloadMgrSet>("");
        registry_ = new Avcore::CDownloadMgr(&context_);
        RegisterObject(registry_);
        auto streams = RegisterEmpty<Partsdeck::IRemoteFileStreamMgrSet>("Protocol2");
        streams->PlayBackByFileInfo.bind(&streams_, &StreamsFake::PlayBackByFileInfo);
        streams->PlayBackByTime.bind(&streams_, &StreamsFake::PlayBackByTime);
        streams->StopPlayBack.bind(&streams_, &StreamsFake::StopPlayBack);
        // No playback delegate is bound here for this protocol, so a start under it has no stream
        // to open.
        RegisterEmpty<Partsdeck::IRemoteFileStreamMgrSet>("Protocol3");
        auto customer = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
        customer->GetProductType.bind(this, &DownloadHost::ProductType);
        customer->GetProductField.bind(this, &DownloadHost::ProductField);
        customer->GetStoragePath.bind(this, &DownloadHost::StoragePath);
        customer->HasStoragePath.bind(this, &DownloadHost::HasStoragePath);
        auto timers = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
        timers->AddTimer.bind(&timers_, &TimersFake::AddTimer);
        timers->KillTimer.bind(&timers_, &TimersFake::KillTimer);
        // Starts are allowed by default; a test of the rights takes this one away.
        fakes_.rights.insert("Backup");
        // Two different folders, so a test can tell from the path which kind of download chose it.
        storage_["PlaybackRecord"] = (folder_ / "records").string();
        storage_["VideoClips"] = (folder_ / "clips").string();
    }

    // Sets filled and fetched, then the page's protocol chosen.
    void StartWithProtocol(const char* protocol = "Protocol2") {
        StartUp();
        NoticeInitialized(protocol);
    }
    Json::Value Params(std::initializer_list<std::pair<const char*, Json::Value>> members) {
        Json::Value params(Json::objectValue);
        for (const auto& [name, value] : members) {
            params[name] = value;
        }
        return params;
    }
    // Asks through the page's method, not the object; the method name has to keep this spelling to
    // be found.
    int Progress(unsigned int id) { return Call("GetDownoadProgress", Params({{"requestID", id}})).asInt(); }

    const char* ProductType() { return productType_.c_str(); }
    const char* ProductField() { return productField_.c_str(); }
    const char* StoragePath(const char* key) {
        auto found = storage_.find(key == nullptr ? "" : key);
        // The pointer stays valid until the entry is changed or removed. A null key is looked up
        // as the empty string, and a missing one answers "" instead of null.
        return found == storage_.end() ? "" : found->second.c_str();
    }
    bool HasStoragePath(const char* key) { return storage_.count(key == nullptr ? "" : key) != 0; }

    Foundation::CSharedPtr<Partsdeck::IDownloadMgrSet> registrySet_;
    Avcore::CDownloadMgr* registry_ = nullptr;
    StreamsFake streams_;
    TimersFake timers_;
    std::string productType_;
    std::string productField_;
    std::map<std::string, std::string> storage_;
};

}  // namespace DownloadTesting
