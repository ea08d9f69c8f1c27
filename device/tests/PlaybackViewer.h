/*
 * Stream callbacks write into the viewer under its mutex and wake a test thread that blocks in
 * WaitUntil until its condition on those fields holds. The flags stopped and late are atomic
 * because the callbacks use them before they take the lock.
 */
#pragma once
// A caller of the playback streams: keeps the frames and positions its delegates receive, notes
// anything that arrives after the stop returned.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "interfaces/IRemoteFileStreamMgrSet.h"
#include "sdkshelf/streamformat/FrameParser.h"

namespace DevlinkTesting {

struct PlaybackViewer {
    struct Seen {
        uint32_t sequence;
        int minute;
        int second;
        std::chrono::steady_clock::time_point at;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Seen> frames;
    int total = 0;
    int received = 0;
    int failure = 0;
    std::atomic<bool> stopped{false};
    std::atomic<bool> late{false};
    // Both delegates hold this viewer's address, so it must outlive the stream that calls them.
    Partsdeck::IRemoteFileStreamMgrSet::DataHandler data{this, &PlaybackViewer::OnData};
    Partsdeck::IRemoteFileStreamMgrSet::PositionHandler position{this, &PlaybackViewer::OnPosition};

    bool OnData(int, int, unsigned char* bytes, int length) {
        if (stopped) {
            late = true;
        }
        Streamformat::Frame frame;
        std::lock_guard<std::mutex> lock(mutex);
        // Bytes that do not parse as one frame add nothing to frames, yet the waiters wake and the
        // answer is still true.
        if (Streamformat::FrameParser::ParseOne(bytes, static_cast<size_t>(length), frame)) {
            frames.push_back({frame.header.sequence, frame.header.minute, frame.header.second,
                              std::chrono::steady_clock::now()});
        }
        changed.notify_all();
        return true;
    }
    void OnPosition(int all, int done, int failed) {
        if (stopped) {
            late = true;
        }
        std::lock_guard<std::mutex> lock(mutex);
        total = all;
        received = done;
        failure = failed;
        changed.notify_all();
    }
    template <class Done>
    bool WaitUntil(Done done) {
        std::unique_lock<std::mutex> lock(mutex);
        // done runs with the mutex held, so it reads the fields directly and must not lock it
        // again; after 5 s the result is what done says then.
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return done(*this); });
    }
};

}  // namespace DevlinkTesting
