#pragma once
// Record downloads from the device of the latest login into local files, by a found record ("by
// file") or by a time span ("by time", a clip): each one a CRecordStreamDownload registered with the
// download registry, whose request ID is the page's handle. XVR products (by file) and Camera or
// ZORA products (product-aware clips) are polled and report "DownloadPos"; every download answers
// the registry's progress and stop questions for its own request ID. A download whose device stream
// failed, or whose device is logged out, is stopped, its partial file removed, the page told with
// "DownLoadError" type -3, and its progress is -1 from then on. Component thread only, except the sinks of
// each download.
#include <json/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IDownloadMgrSet.h"
#include "interfaces/IErrorInfoMgrSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteFileStreamMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LaterCalls.h"
#include "media/players/SessionTask.h"
#include "media/recording/CDownloadTimers.h"
#include "media/recording/CRecordStreamDownload.h"

namespace Avcore {

class CDownloadRemoteRecordCtrl {
  public:
    static constexpr size_t kMaxFileInfoText = 1048576;
    static constexpr size_t kMaxPathText = 256;
    static constexpr size_t kMaxTimeText = 20;
    static constexpr size_t kMaxFormatText = 5;
    static constexpr int kErrorInvalidProgress = -1;
    static constexpr int kErrorFileInUse = CDownloadTimers::kErrorFileInUse;
    static constexpr int kErrorTransferFailed = -3;
    static constexpr int kDeviceGone = -1;    // failure value of a download whose device disconnected
    static constexpr int kUnregistered = -2;  // failure value of a download the registry gave no ID

    explicit CDownloadRemoteRecordCtrl(const ComponentContext* context);
    CDownloadRemoteRecordCtrl(const CDownloadRemoteRecordCtrl&) = delete;
    CDownloadRemoteRecordCtrl& operator=(const CDownloadRemoteRecordCtrl&) = delete;
    virtual ~CDownloadRemoteRecordCtrl();

    // Page methods.
    int DownloadByFileObject(const Json::Value& fileInfo, const char* path, const char* savedName,
                             const char* format);
    int DownloadByFileText(const char* fileInfo, const char* path, const char* savedName, const char* format);
    int DownloadByTimeObject(const Json::Value& fileInfo, const char* path, const char* savedName,
                             const char* startTime, const char* endTime, const char* format);
    int DownloadByTimeText(const char* fileInfo, const char* path, const char* savedName,
                           const char* startTime, const char* endTime, const char* format);
    bool StopAllDownload();
    int DownloadOneVideoFileOfPort(int deviceID, int port, const char* fileInfo, const char* prefix,
                                   const char* format);
    int ClipRemoteVideoFilesOfPort(int deviceID, int port, const char* fileInfo, const char* startTime,
                                   const char* endTime, const char* prefix, const char* format);
    int DownloadOneVideoFile(int deviceID, const char* fileInfo, const char* prefix, const char* format);
    int ClipRemoteVideoFiles(int deviceID, const char* fileInfo, const char* startTime, const char* endTime,
                             const char* prefix, const char* format);

    // The later sibling of a page method above (Body), with the call's id last: the download's device
    // stream starts on the device's worker, and the id hears the body's value once it is known (0
    // also after a logout, a drop or StopAllDownload meanwhile).
    template <auto Body, class... A>
    void Later(A... args, int id);

    // The registry's callbacks; also used by the multi-record downloads for their own part.
    int Progress(unsigned int requestID);
    bool Stop(unsigned int requestID);

    // The download by time behind the page methods: the request ID, 0 when it did not start. It goes
    // to the device deviceID (0: the latest login), 0 for one not logged in.
    int DownloadByTime(const Json::Value& fileInfo, const std::string& path, const std::string& savedName,
                       const char* startTime, const char* endTime, const char* format, int deviceID = 0);
    // The same with its value to `answer` on the component thread: at once for a refusal, else once the
    // download's device stream is known (its start on the device's worker).
    void DownloadByTimeThen(const Json::Value& fileInfo, const std::string& path,
                            const std::string& savedName, const char* startTime, const char* endTime,
                            const char* format, LaterCalls::Answer answer);

  protected:
    // For a class built on this one whose downloads are its own: it connects the signals but registers
    // none of these page methods, so the page's calls reach the stand-alone object alone (a method
    // without parameters registered twice would otherwise keep the first object's).
    struct WithoutPageMethods {};
    CDownloadRemoteRecordCtrl(const ComponentContext* context, WithoutPageMethods);

    // The folder a download writes: the page's path, or the folder stored under `key` when the path
    // is empty or itself a stored key.
    std::string FolderFor(const std::string& path, const char* key);

    ComponentContext context_{};

  private:
    void RegisterPageMethods();
    int DownloadByFile(const Json::Value& fileInfo, const std::string& path, const std::string& savedName,
                       const char* format, int deviceID = 0);
    bool ParseText(const char* fileInfo, Json::Value& parsed) const;
    int LatestDevice();
    // The device a page named: deviceID while it is logged in (0 otherwise), the latest login for 0.
    int NamedDevice(int deviceID);
    bool PermittedTarget(std::string& folder, const std::string& savedName, const char* format);
    bool CreateFolder(const std::string& path, const std::string& folder);
    // The folder made and writable; otherwise the method's error text says so.
    bool UsableFolder(const char* method, const std::string& path, const std::string& folder);
    bool IsProductType(const char* type);
    unsigned int Register(std::unique_ptr<CRecordStreamDownload> download);
    // (download, later, started): the synchronous start, or the later one for a later call.
    using Starter = std::function<void(CRecordStreamDownload&, bool, CRecordStreamDownload::Started)>;
    // Starts the download: now (the request ID, 0 when it did not start), or for a later call
    // among the pending ones until its stream is known, then registered and answered (and 0 now).
    // registered(id) finishes a registered download and gives the call's value.
    int StartDownload(std::unique_ptr<CRecordStreamDownload> download, const Starter& start,
                      const std::function<int(unsigned int)>& registered);
    std::unique_ptr<CRecordStreamDownload> NewDownload();
    // Stops, removes and forgets a failed download; the page hears "DownLoadError" type -3.
    bool Complete(unsigned int requestID);
    void FailDownload(unsigned int requestID, int code);
    void StopAll();

    void OnImplComLoaded();
    void OnPluginInitialized();
    void OnCommonComExit();
    void OnRemoteComExit();
    void OnDeviceDisconnect(unsigned int deviceID);
    int OnPoll(uint64_t timerID);
    void CopyStreamSlots(const char* protocol);
    // Device SDK threads.
    void OnDownloadFailed(CRecordStreamDownload* download);
    void OnDiskFull(const char* folder);
    void OnFailureReported(uint64_t serial);

    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IErrorInfoMgrSet> errorInfo_;
    Foundation::CSharedPtr<Partsdeck::IDownloadMgrSet> registry_;
    Partsdeck::IRemoteFileStreamMgrSet streamSlots_{};
    std::map<uint32_t, std::unique_ptr<CRecordStreamDownload>> downloads_;
    // Downloads whose device stream start is on its way, by serial.
    std::map<uint64_t, std::unique_ptr<CRecordStreamDownload>> pending_;
    LaterCalls later_{&context_};
    // The answer DownloadByTimeThen hands to the start it reaches.
    LaterCalls::Answer given_;
    CDownloadTimers timers_{context_,
                            Partsdeck::ITimerSet::Handler(this, &CDownloadRemoteRecordCtrl::OnPoll)};
    // The last progress of each running download, the downloads that ended whole (1000 when asked
    // again); a failed, stopped or unknown one answers -1.
    std::map<uint32_t, int> permilles_;
    std::set<uint32_t> finished_;
    int clipMode_ = 1;
    int lastClipResult_ = 0;
    uint64_t nextSerial_ = 0;
    Partsdeck::IDownloadMgrSet::ProgressCallback progressCallback_;
    Partsdeck::IDownloadMgrSet::StopCallback stopCallback_;
    // Raised by the destructor: failure reports handed over from the SDK's threads then do nothing.
    SessionCounter session_ = MakeSessionCounter();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CDownloadRemoteRecordCtrl);
