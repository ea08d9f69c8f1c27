#pragma once
// Batches of pictures from a device's storage card, through the device client of the latest login.
// The device client writes each picture into the work folder under a temporary name and reports it
// complete; this object's worker then names the picture, places it in the save folder, makes its
// cut-outs and tells the page with "PicDownloadExtraInfo". The naming, placing and cutting belong to
// the name-format set; while it has no provider the worker names a picture by its time, channel
// and record number and moves it itself. A 1000 ms timer reports the batch's progress. For "ZORA"
// products a page shows one picture at a time: while one is fetched, only the latest further show
// request waits.
#include <json/json.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/INameFormatConfigMgrSet.h"
#include "interfaces/IRemoteFileDownloadMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "media/core/HostBindings.h"
#include "media/core/PendingStart.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/SessionTask.h"

namespace Avcore {

class CDownloadRemotePictureCtrl {
  public:
    static constexpr size_t kInfoBlockSize = 4704;
    static constexpr const char* kWorkFolderSetting = "pictureDownloadWorkFolder";

    // The picture kinds a page asks cut-outs of ("SnapArr").
    struct PictureKinds {
        bool plate = false;
        bool mainDriver = false;
        bool assistantDriver = false;
        bool nonMotorFace = false;
        bool car = false;
        bool humanFace = false;
        bool binarizedPlate = false;
    };

    // One parsed request: the record the device client reads, its entries and the call's options.
    struct PictureBatch {
        Partsdeck::PictureRequest request{};  // files points into entries once installed
        std::vector<Partsdeck::PictureFileEntry> entries;
        int64_t totalBytes = 0;
        std::string customFileName;
        std::string deviceType;
        bool openOneTrafficPic = false;
        PictureKinds kinds;
    };

    explicit CDownloadRemotePictureCtrl(const ComponentContext* context);
    CDownloadRemotePictureCtrl(const CDownloadRemotePictureCtrl&) = delete;
    CDownloadRemotePictureCtrl& operator=(const CDownloadRemotePictureCtrl&) = delete;
    ~CDownloadRemotePictureCtrl();

    // Page methods.
    bool StartPictureDownload(const char* filesInfo);
    void StartPictureDownloadLater(const char* filesInfo, int id);
    bool StopPictureDownload();
    int GetPictureDownloadMsg(int mode);
    bool PrePictureDownload(const char* config);

    // The device client's report of a picture (its threads): 0, -1 for a foreign handle, -2 for no record.
    int OnPictureProgress(int handle, const Partsdeck::PictureProgress* progress);
    // Timers (component thread).
    int OnProgressTick(uint64_t timerID);
    int OnShowTick(uint64_t timerID);

    // The folder of the temporary files: the setting, else below the system's temporary folder.
    static std::string WorkFolder();

  private:
    // What the worker needs of one finished picture, taken with it under the queue lock.
    struct PictureJob {
        int index = 0;
        bool known = false;  // the index names an entry of the current batch
        uint64_t batch = 0;
        std::string temporaryPath;
        Partsdeck::PictureFileEntry entry{};
        std::string saveDir;
        std::string nameCaps;
        int attrTimeType = 0;
        std::string customFileName;
        std::string deviceType;
        bool openOneTrafficPic = false;
        PictureKinds kinds;
    };

    void OnImplComLoaded();
    void OnCommonComExit();

    static bool PermittedCustomName(const std::string& saveDir, const std::string& custom);
    bool Parse(const char* filesInfo, PictureBatch& batch);
    bool IsShowRequest(const char* filesInfo);
    // Stops a running download, resets the batch, makes `batch` the current request and starts it.
    bool StartBatch(PictureBatch& batch);
    // The same, the device's start on its worker; started(true or false) hears the outcome.
    using Started = std::function<void(bool)>;
    void StartBatchLater(PictureBatch& batch, Started started);
    // The request both starts share: the running batch stopped, `batch` made current.
    void MakeCurrent(PictureBatch& batch);
    // The later start of a show request or of another batch: the former one is cancelled.
    void CancelStart();
    // The page's request: a show waits for the one being shown; later starts on the device's worker.
    void StartRequest(const char* filesInfo, const Started& started, bool later);
    // Stops the running download and deletes the leftovers of its last pictures.
    bool StopRunning();
    void EndShow();
    void StartWorkerAndTimer();

    // The worker.
    void WorkerLoop();
    bool TakeJob(PictureJob& job);
    void HandleFinished(const PictureJob& job);
    void HandlePicture(const PictureJob& job);
    std::string FinalPath(const PictureJob& job, const std::vector<uint8_t>& info);
    std::string NamingFormat(const std::string& deviceType, uint8_t marker);
    bool PlacePicture(const PictureJob& job, std::string& path, bool show);
    void CutOut(const PictureJob& job, const std::string& path, const std::vector<uint8_t>& info);
    void SetPictureTime(const std::string& path);
    void CountHandled(const PictureJob& job);

    void SendProgress();
    void SendExtraInfo(const Partsdeck::PictureFileEntry& entry, const std::string& path);
    void SendOnComponentThread(const char* event, const Json::Value& params);
    void DeleteTemporary(int index);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileDownloadMgrSet> downloads_;
    Foundation::CSharedPtr<Partsdeck::INameFormatConfigMgrSet> nameFormats_;

    // The current batch and the finished pictures: the component thread resets, the device
    // client's threads append, the worker takes.
    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    PictureBatch batch_;
    std::deque<int> finished_;
    uint64_t batchSerial_ = 0;
    // Held while the worker handles one picture, and while a new batch replaces the current one,
    // so no picture is handled with the entry of another batch.
    std::mutex handlingLock_;
    // Held while a download starts and its handle is stored: the first report waits for it.
    std::mutex startLock_;
    std::atomic<int> handle_{0};
    std::unique_ptr<Avcore::PendingStart> starting_;  // a batch start on its way (component thread)

    // Written by the device client's threads and the worker, read by the component thread.
    std::atomic<int> percent_{0};
    std::atomic<int64_t> doneBytes_{0};
    std::atomic<int64_t> totalBytes_{0};
    std::atomic<int64_t> currentFileBytes_{0};
    std::atomic<int64_t> receivedBytes_{0};
    std::atomic<int64_t> reportedBytes_{0};
    std::atomic<int> filesDone_{0};
    std::atomic<int> fileCount_{0};
    std::atomic<bool> downloading_{false};

    CDelegateThread worker_;
    std::atomic<bool> workerStarted_{false};
    std::string workDir_;
    uint64_t progressTimer_ = 0;
    uint64_t showTimer_ = 0;
    Partsdeck::ITimerSet::Handler progressHandler_;
    Partsdeck::ITimerSet::Handler showHandler_;
    Partsdeck::IRemoteFileDownloadMgrSet::PictureHandler pictureHandler_;

    std::mutex showLock_;  // showBusy_, waiting_
    bool showBusy_ = false;
    PictureBatch waiting_;

    // Raised by the destructor: events handed over from the worker then go nowhere.
    SessionCounter session_ = MakeSessionCounter();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CDownloadRemotePictureCtrl);
