#pragma once
// Thermal set-up tools: captures a series of raw radiometry frames of the device into one capture
// file, reads the camera's grey-level histogram and saves its backup gain map. A capture runs on
// two threads of its own: one asks the device for frame after frame, the other appends the newest
// frame to the file and reports progress ("binocularHeatmap") through the component thread.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <json/forwards.h>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/calibration/RadiometryFrameHeader.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/PostWhileAlive.h"
#include "platform/WholeFile.h"

namespace Avcore {

// The base name of a device's file name: what follows the last separator; empty when that is
// empty, "." or "..".
std::string SafeBaseName(const std::string& name);

class CBinocularHeatmapOP {
  public:
    explicit CBinocularHeatmapOP(const ComponentContext* context);
    CBinocularHeatmapOP(const CBinocularHeatmapOP&) = delete;
    CBinocularHeatmapOP& operator=(const CBinocularHeatmapOP&) = delete;
    ~CBinocularHeatmapOP();

    // Page methods.
    bool SnatchAtHeatmapData(unsigned int channel, unsigned int totalFrames, unsigned int mode,
                             const Foundation::WritePath& path);
    bool StopSnatchAtHeatmapData();
    const char* GetHistogramData(unsigned int channel);
    const char* GetBackupGainMap(unsigned int channel, const Foundation::WritePath& path);

    bool IsRunning() const { return running_.load(); }

  private:
    static constexpr size_t kPendingFrames = 6;
    struct Frame {
        RadiometryFrameHeader header;
        std::vector<uint8_t> data;
    };

    void OnImplComLoaded();
    void OnLocalFuncOPExit();
    void StopThreads();
    void RequestLoop();
    void WriterLoop();
    bool WriteFrame(const Frame& frame);
    bool CutToWholeFrames();
    // Closes the capture's temporary and puts it under capturePath_, or clears capturePath_ when the
    // capture was not written whole.
    void CloseCapture();
    void ReportEnd();
    void Report(bool withFile);
    int LastLogin() const;
    bool Transmit(int device, const Json::Value& request, Json::Value& reply, std::vector<uint8_t>& binary,
                  int& received);

    ComponentContext context_{};
    std::string histogram_;
    std::string gainMap_;
    std::mutex frameLock_;
    std::condition_variable frameReady_;
    // Under frameLock_: frames not yet written, at most kPendingFrames; a slow disk drops the oldest.
    std::deque<Frame> pending_;
    CDelegateThread requestThread_;
    CDelegateThread writerThread_;
    // The capture is written whole or not at all: into captureWhole_'s temporary until it ends.
    std::unique_ptr<platform::WholeFile> captureWhole_;
    FILE* captureFile_ = nullptr;
    // The bytes of the frames written whole: a frame the disk refused is cut back to this.
    long long wholeBytes_ = 0;
    bool cutBack_ = false;  // the refused frame's first parts are gone again
    bool captureFailed_ = false;
    std::atomic<bool> running_{false};
    unsigned int channel_ = 0;
    int mode_ = 0;
    unsigned int totalFrames_ = 0;
    std::atomic<unsigned int> countFrames_{0};
    std::atomic<int> failedFrames_{0};
    std::string folder_;
    std::string datePart_;
    std::string capturePath_;
    std::atomic<bool> requestDone_{false};
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CBinocularHeatmapOP);
