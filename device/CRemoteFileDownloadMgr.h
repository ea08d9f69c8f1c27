#pragma once
// Downloads through the device SDK from the device of the media component's latest login: one
// record file, the records of a time span, or a batch of files in one request. The SDK writes the
// files and reports progress, which goes to the caller's delegates on the SDK's threads. Fills the
// "Protocol2" copy of Partsdeck::IRemoteFileDownloadMgrSet.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device/MultiFileRequest.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IRemoteFileDownloadMgrSet.h"

namespace Devlink {

class CRemoteDeviceMgr;
struct DeviceRecord;

class CRemoteFileDownloadMgr {
  public:
    using ProgressHandler = Partsdeck::IRemoteFileDownloadMgrSet::ProgressHandler;
    using PictureHandler = Partsdeck::IRemoteFileDownloadMgrSet::PictureHandler;

    explicit CRemoteFileDownloadMgr(const ComponentContext* context);
    CRemoteFileDownloadMgr(const CRemoteFileDownloadMgr&) = delete;
    CRemoteFileDownloadMgr& operator=(const CRemoteFileDownloadMgr&) = delete;
    ~CRemoteFileDownloadMgr();

    // Slots of the set.
    int DownloadMultiFile(MultiFileRequest* request, int32_t* error);
    int DownloadPictures(const Partsdeck::PictureRequest* request, const PictureHandler* handler);
    bool StopLoadMultiFile(int handle);
    bool StopMultiFile(int handle);
    int DownloadRecordFile(const RecordFileInfo* record, const char* savePath, int mode,
                           const ProgressHandler* progress, int32_t* error);
    int DownloadByTimeSpan(int channel, int recordType, const RecordTime* start, const RecordTime* end,
                           const char* savePath, const ProgressHandler* progress, int32_t* error);
    bool StopDownload(int handle);
    bool DownloadPicturesLater(const Partsdeck::PictureRequest* request, const PictureHandler* handler,
                               const Partsdeck::LaterAnswer* answer);

    // The SDK's callbacks.
    static void OnDownloadPos(int32_t handle, int32_t value1, int32_t value2, void* user);
    static void OnTimeDownloadPos(int32_t handle, int32_t value1, int32_t value2, int32_t index,
                                  WirelinkApi::RecordFileInfo record, void* user);
    static void OnMultiFileData(int32_t first, int32_t second, int32_t third, int32_t fourth, int32_t fifth,
                                void* user, int32_t seventh);

    // The handler of a batch started later, held by the call and then by this manager until the batch
    // stops. A report before the handle was answered waits for it, or for the batch to be let go.
    struct LaterPictures {
        enum State { Waiting, HandedOver, LetGo };
        PictureHandler handler;
        std::mutex mutex;
        std::condition_variable changed;
        State state = Waiting;
        void Leave(State to);  // from Waiting only, but LetGo always
    };
    static void OnLaterMultiFileData(int32_t first, int32_t second, int32_t third, int32_t fourth,
                                     int32_t fifth, void* user, int32_t seventh);

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    DeviceRecord* LatestLoginDevice() const;
    // The SDK's entries of a picture request; they name the request's temporary files.
    static std::vector<WirelinkApi::MultiFileEntry> PictureEntries(const Partsdeck::PictureRequest& request);
    static WirelinkApi::MultiFileRequest MultiRequest(std::vector<WirelinkApi::MultiFileEntry>& entries,
                                                      WirelinkApi::MultiFileCallback callback, void* user,
                                                      int value);
    // Lets the reports of a batch started later go before it stops, so a waiting one cannot hold the stop.
    void ForgetLater(int handle);

    // Replaced by every picture download while SDK threads may report: guarded.
    mutable std::mutex pictureMutex_;
    PictureHandler pictureHandler_;
    const ComponentContext* context_;
    Foundation::CSharedPtr<CRemoteDeviceMgr> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> loginSet_;
    // Picture downloads report to this object: stopped when it goes.
    std::set<int> pictureDownloads_;
    std::map<int, std::shared_ptr<LaterPictures>> laterPictures_;
    // Lowered when the manager goes: a batch that starts after it is stopped.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CRemoteFileDownloadMgr);
