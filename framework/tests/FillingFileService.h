#pragma once
// The host's file service over a folder that fills up, for tests that cannot mount a small file
// system: writes go to the real files until `roomBytes` have been taken in all, the block that
// does not fit is written only as far as it fits (as a full disk takes it), and with `failClose`
// every close closes the file but answers failure (the last buffered bytes lost). Only the write
// and close slots of a host's file-system set are taken over; the others stay the host's.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>

#include "framework/HostFileService.h"

namespace HostTesting {

class FillingFileService {
  public:
    template <class FileSet>
    void Bind(FileSet& set) {
        set.WriteFile.bind(this, &FillingFileService::WriteFile);
        set.CloseFile.bind(this, &FillingFileService::CloseFile);
    }

    int WriteFile(FILE* file, const void* data, int elementSize, int elementCount) {
        if (file == nullptr || data == nullptr || elementSize <= 0 || elementCount <= 0) {
            return 0;
        }
        int64_t fitting = elementCount;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const int64_t left = roomBytes - takenBytes_;
            fitting = std::max<int64_t>(0, std::min<int64_t>(elementCount, left / elementSize));
            takenBytes_ += fitting * elementSize;
        }
        if (fitting < elementCount) {
            ++refusals;
        }
        return fitting == 0 ? 0 : service_.WriteFile(file, data, elementSize, static_cast<int>(fitting));
    }

    int CloseFile(FILE* file) {
        const int closed = service_.CloseFile(file);
        if (file != nullptr && failClose) {
            ++failedCloses;
            return EOF;
        }
        return closed;
    }

    // As if the folder were emptied: the room counts again from nothing taken.
    void Empty() {
        std::lock_guard<std::mutex> lock(mutex_);
        takenBytes_ = 0;
    }
    int64_t TakenBytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return takenBytes_;
    }

    std::atomic<int64_t> roomBytes{std::numeric_limits<int64_t>::max()};
    std::atomic<bool> failClose{false};
    std::atomic<int> refusals{0};
    std::atomic<int> failedCloses{0};

  private:
    Foundation::HostFileService service_;
    std::mutex mutex_;
    int64_t takenBytes_ = 0;
};

}  // namespace HostTesting
