#pragma once
// Thermal set-up tools: captures a series of raw radiometry frames of the device into one capture
// file, reads the camera's grey-level histogram and saves its backup gain map. The device is asked on
// its worker: a capture asks for frame after frame there, each completion on the component thread
// queues the frame and asks for the next; a thread of the capture's own appends the newest frame to
// the file and reports progress ("binocularHeatmap") through the component thread. The histogram and
// the gain map answer later.
#include <json/json.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
#include "interfaces/IDeviceCall.h"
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
    // GetHistogramData and GetBackupGainMap wait for the device (the page host's and the older
    // interface's road); their ...Later siblings answer once the device's worker is done.
    const char* GetHistogramData(unsigned int channel);
    void GetHistogramDataLater(unsigned int channel, int id);
    const char* GetBackupGainMap(unsigned int channel, const Foundation::WritePath& path);
    void GetBackupGainMapLater(unsigned int channel, const Foundation::WritePath& path, int id);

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
    // What the device's part brings back: the parsed reply and the binary part.
    struct Fetched {
        bool ok = false;
        Json::Value reply;
        std::vector<uint8_t> binary;
        int received = 0;
    };
    // The device's part, on whichever thread the line runs: nothing of this object is touched.
    static Fetched Fetch(Partsdeck::IDeviceLine& line, const Json::Value& request);
    // The capture's next frame asked on the device's worker, or the requests' end.
    void AskNextFrame(std::uint64_t capture);
    void OnFrame(std::uint64_t capture, Fetched fetched, bool loginHeld);
    void EndRequests();
    static Json::Value HistogramRequest(unsigned int channel);
    std::string KeepHistogram(const Fetched& fetched);
    static Json::Value GainMapRequest(unsigned int channel);
    // The gain map's folder, made; "" when there is none.
    static std::string GainMapFolder(const Foundation::WritePath& path);
    std::string KeepGainMap(const std::string& folder, const Fetched& fetched);
    void WriterLoop();
    bool WriteFrame(const Frame& frame);
    bool CutToWholeFrames();
    // Closes the capture's temporary and puts it under capturePath_, or clears capturePath_ when the
    // capture was not written whole.
    void CloseCapture();
    void ReportEnd();
    void Report(bool withFile);
    int LastLogin() const;

    ComponentContext context_{};
    std::string histogram_;
    std::string gainMap_;
    std::mutex frameLock_;
    std::condition_variable frameReady_;
    // Under frameLock_: frames not yet written, at most kPendingFrames; a slow disk drops the oldest.
    std::deque<Frame> pending_;
    CDelegateThread writerThread_;
    // Each capture and each stop starts a new one: a frame asked for an older one is dropped.
    std::uint64_t capture_ = 0;
    unsigned int asked_ = 0;
    int device_ = 0;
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
