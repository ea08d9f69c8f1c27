/*
 * Keeps the open handles in a map from number to job and passes starts and stops on to the jobs.
 * CreateHandle converts the path, opens the file and stores a job; StartParse finds the job and
 * starts its thread; Destroy and Reset take jobs out of the map first and stop them afterwards.
 * mutex_ guards the map and the last path, while the frame count is an atomic shared with the
 * jobs. Stopping can wait for a handler that itself calls into the library, so it must stay
 * outside mutex_.
 */
#include "sdkshelf/framesift/Library.h"

#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ImageState.h"

namespace Framesift {

namespace {

// Paths come in code page 936, as the callers' system names files; this system's file names are
// UTF-8. Text that is not code page 936 is taken as it is.
std::string Utf8FromCodePage936(const char* text) {
    iconv_t cd = iconv_open("UTF-8", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return text;
    }
    char* in = const_cast<char*>(text);
    size_t inLeft = std::strlen(text);
    // A code page 936 character takes one or two bytes and at most three in UTF-8, so three per
    // input byte is enough: 4 bytes get room for 13.
    std::vector<char> out(inLeft * 3 + 1);
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1)) {
        return text;
    }
    return std::string(out.data(), out.size() - outLeft);
}

}  // namespace

Library& Library::Instance() {
    static platform::ImageState<Library> owner;
    return *owner.state;
}

int Library::CreateHandle(const char* path) {
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    const std::string utf8 = Utf8FromCodePage936(path);
    FILE* file = std::fopen(utf8.c_str(), "rb");
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the check below, so a path that failed to open is reported as well.
    lastPath_ = utf8;
    if (file == nullptr) {
        return 0;
    }
    // Numbers start at 1, which leaves 0 for failure, and Reset does not restart them, so a stale
    // handle does not reach a newer job.
    const int handle = nextHandle_++;
    jobs_.emplace(handle, std::make_shared<ParseJob>(handle, file, framesReported_));
    return handle;
}

// The returned shared_ptr keeps the job alive after the lock is released, even if another thread
// destroys the handle meanwhile.
std::shared_ptr<ParseJob> Library::Job(int handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = jobs_.find(handle);
    return found == jobs_.end() ? nullptr : found->second;
}

bool Library::StartParse(int handle, FramesiftApi::FrameHandler handler, void* user) {
    std::shared_ptr<ParseJob> job = Job(handle);
    return job && job->Start(handler, user);
}

bool Library::Destroy(int handle) {
    std::shared_ptr<ParseJob> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = jobs_.find(handle);
        if (found == jobs_.end()) {
            return false;
        }
        job = std::move(found->second);
        jobs_.erase(found);
    }
    job->Stop();
    return true;
}

void Library::Reset() {
    std::map<int, std::shared_ptr<ParseJob>> jobs;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs.swap(jobs_);
        lastPath_.clear();
    }
    for (auto& [handle, job] : jobs) {
        job->Stop();
    }
    // Zeroed after the stops, because a parse still running would add to the count.
    framesReported_->store(0);
    log_.Clear();
}

FramesiftSim::State Library::State() {
    FramesiftSim::State state{};
    std::lock_guard<std::mutex> lock(mutex_);
    state.openHandles = static_cast<int32_t>(jobs_.size());
    for (const auto& [handle, job] : jobs_) {
        state.runningParses += job->Running() ? 1 : 0;
    }
    state.framesReported = framesReported_->load();
    std::snprintf(state.lastPath, sizeof(state.lastPath), "%s", lastPath_.c_str());
    return state;
}

}  // namespace Framesift
