#pragma once
// A still picture for the magnifier's "picture" mode, written to a file by `Fetch`.
#include <functional>

#include "interfaces/DeviceCallLater.h"

namespace Avcore {

class IPictureSource {
  public:
    // (fetched, width, height), on the component thread.
    using Fetched = std::function<void(bool, int, int)>;

    virtual const char* GetName() = 0;
    // Writes the picture to `path`; width and height in and out as each source defines.
    virtual bool Fetch(const char* path, int& width, int& height) = 0;
    // The same for a caller that does not wait: done follows (at once for a source that asks no
    // device, else once the device's worker is back and only while alive is up). The caller keeps the
    // source until then (done may hold it).
    virtual void FetchLater(const char* path, const Partsdeck::DeviceCallAlive& /*alive*/, Fetched done) {
        int width = 0;
        int height = 0;
        const bool fetched = Fetch(path, width, height);
        done(fetched, width, height);
    }
    virtual bool SetSource(const char* file, const char* param) = 0;
    virtual ~IPictureSource() = default;
};

}  // namespace Avcore
