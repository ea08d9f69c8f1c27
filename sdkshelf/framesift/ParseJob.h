#pragma once
// One handle of the stream parser: the opened file and the thread that reads it frame by frame and
// hands every frame to the caller's handler.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sdkshelf/framesift/FramesiftApi.h"

namespace Framesift {

class ParseJob : public std::enable_shared_from_this<ParseJob> {
  public:
    // The job owns the file from here on.
    ParseJob(int handle, FILE* file, std::shared_ptr<std::atomic<uint64_t>> framesReported);
    ~ParseJob();
    ParseJob(const ParseJob&) = delete;
    ParseJob& operator=(const ParseJob&) = delete;

    // False when a parse was started on this handle before.
    bool Start(FramesiftApi::FrameHandler handler, void* user);
    // Returns once no handler call of this job runs any more; from the handler itself the thread
    // ends as soon as the handler returns.
    void Stop();
    bool Running() const { return running_.load(); }

  private:
    void ReadAll();
    bool Report(const FramesiftApi::FrameRecord& record, const std::vector<uint8_t>& bytes);

    const int handle_;
    FILE* file_;
    std::shared_ptr<std::atomic<uint64_t>> framesReported_;
    std::mutex mutex_;
    std::thread thread_;
    bool started_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    FramesiftApi::FrameHandler handler_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace Framesift
