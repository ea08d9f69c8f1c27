#pragma once
// Sample pictures for a picture library of the device of the latest login: a statistics job counts
// the JPEG pictures of a local folder and asks the device whether they fit, an upload job sends
// them one by one as JSON-RPC calls with the picture attached. Each job runs on a thread of its own,
// one job at a time: a new request, the exit signal and the destructor stop the running job and
// wait for its thread. Results reach the page as events, handed to the component thread.
#include <json/json.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class ClibrarySamplesMgr {
  public:
    static constexpr int kReplySize = 1024;
    static constexpr int kDeviceWaitMs = 20000;
    // Upload errors of the per-picture event.
    static constexpr int kUploadFailed = 8;
    static constexpr unsigned kDeviceNoRoom = 0x11340508;
    static constexpr unsigned kDeviceTooMany = 0x11340509;

    explicit ClibrarySamplesMgr(const ComponentContext* context);
    ClibrarySamplesMgr(const ClibrarySamplesMgr&) = delete;
    ClibrarySamplesMgr& operator=(const ClibrarySamplesMgr&) = delete;
    ~ClibrarySamplesMgr();

    // Page methods.
    bool StatisticsSampleLibrarySpaceInfo(const char* svrName, const Foundation::FolderPath& materialDir);
    bool UploadLibrarySamples(const char* svrName, const Foundation::FolderPath& materialDir, unsigned int token,
                              const char* config);

    // Stops both jobs and waits for their threads; true.
    bool StopAll();

    // The pictures of a folder: regular files whose own extension is ".jpg" or ".JPG", as full
    // paths in name order, with their count and their size in whole KiB; false when the folder
    // cannot be listed.
    static bool ScanSampleFolder(const std::string& folder, std::vector<std::string>& pictures, int& count,
                                 double& sizeKiB);
    // The device's errorCode for a picture's reply: "params"."ErrCode"[0], else "error"."code" (its two
    // library codes become 9 and 10), else 8.
    static int ErrorCodeOf(const Json::Value& reply);

  private:
    void OnImplComLoaded();
    void OnCommonComExit() { StopAll(); }
    void StopUpload();

    void StatisticsJob();
    void UploadJob();
    bool QueryGroupSpace(int device, Json::Value& space);
    bool ReadPicture(const std::string& path, std::vector<char>& bytes) const;
    bool ReportPictureResult(const char* reply, const std::string& path, int count, int index);
    void SendPictureEvent(const std::string& path, int count, int index, bool result, int errorCode, bool last);
    // Hands the event to the component thread; it is dropped once this object is gone.
    void SendEvent(const char* name, const Json::Value& params);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevice_;
    std::string folder_;
    std::string statisticsServer_;
    std::string uploadFolder_;
    bool statisticsRunning_ = false;
    bool uploadRunning_ = false;
    std::vector<std::string> pictures_;
    CDelegateThread statisticsThread_;
    CDelegateThread uploadThread_;
    std::atomic<bool> stopUpload_{false};
    std::string config_;
    std::string groupId_;
    std::string groupName_;
    unsigned int token_ = 0;
    std::string uploadServer_;
    int device_ = 0;
    int statisticsDevice_ = 0;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::ClibrarySamplesMgr);
