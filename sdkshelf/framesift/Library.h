#pragma once
// The state of the loaded stream parser: its handles, the call log and what tests read back.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sdkshelf/framesift/FramesiftApi.h"
#include "sdkshelf/framesift/FramesiftSim.h"
#include "sdkshelf/framesift/ParseJob.h"
#include "sdkshelf/wirelink/CallLog.h"

namespace Framesift {

class Library {
  public:
    static Library& Instance();

    void LogCall(const std::string& line) { log_.Add(line); }

    // The handle of the opened file (path in code page 936), or 0.
    int CreateHandle(const char* path);
    bool StartParse(int handle, FramesiftApi::FrameHandler handler, void* user);
    bool Destroy(int handle);

    void Reset();
    std::string CallLogText() const { return log_.Text(); }
    FramesiftSim::State State();

  private:
    std::shared_ptr<ParseJob> Job(int handle);

    mutable std::mutex mutex_;
    std::map<int, std::shared_ptr<ParseJob>> jobs_;
    int nextHandle_ = 1;
    std::string lastPath_;
    std::shared_ptr<std::atomic<uint64_t>> framesReported_ = std::make_shared<std::atomic<uint64_t>>(0);
    Wirelink::CallLog log_;
};

}  // namespace Framesift
