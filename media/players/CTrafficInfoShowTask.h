#pragma once
// The stream information of one window, kept newest-first for the display: the values stored last
// are shown once per run on the component thread; a run with nothing new does nothing. The display
// keeps the task, so its release does nothing.
#include <functional>
#include <mutex>
#include <string>

#include "framework/ITask.h"

namespace Avcore {

class CTrafficInfoShowTask final : public Foundation::ITask {
  public:
    static constexpr size_t kMaxNameLength = 15;
    // (window id, name, channel, kbit/s, width, height, stream type) -> shown
    using Routine = std::function<bool(int, const char*, int, int, int, int, int)>;

    explicit CTrafficInfoShowTask(Routine routine) : routine_(std::move(routine)) {}

    // Keeps the newest values; the name is cut to 15 characters. Any thread.
    void Store(int windowId, const char* name, int channel, int streamType, int kbps, int width, int height);
    bool Run() override;
    bool Release() override { return true; }

  private:
    struct Values {
        int windowId = 0;
        std::string name;
        int channel = 0;
        int streamType = 0;
        int kbps = 0;
        int width = 0;
        int height = 0;
    };

    Routine routine_;
    std::mutex lock_;
    Values values_;
    bool fresh_ = false;
};

}  // namespace Avcore
