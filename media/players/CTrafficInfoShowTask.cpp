#include "media/players/CTrafficInfoShowTask.h"

namespace Avcore {

void CTrafficInfoShowTask::Store(int windowId, const char* name, int channel, int streamType, int kbps,
                                 int width, int height) {
    std::lock_guard<std::mutex> guard(lock_);
    values_.windowId = windowId;
    values_.name = name == nullptr ? "" : std::string(name).substr(0, kMaxNameLength);
    values_.channel = channel;
    values_.streamType = streamType;
    values_.kbps = kbps;
    values_.width = width;
    values_.height = height;
    fresh_ = true;
}

bool CTrafficInfoShowTask::Run() {
    Values shown;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!fresh_) {
            return true;
        }
        fresh_ = false;
        shown = values_;
    }
    if (routine_) {
        routine_(shown.windowId, shown.name.c_str(), shown.channel, shown.kbps, shown.width, shown.height,
                 shown.streamType);
    }
    return true;
}

}  // namespace Avcore
