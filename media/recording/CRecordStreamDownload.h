#pragma once
// One record download: a playback stream of the device whose blocks a record packager writes into a
// local file, by a found record (by file) or by a time span (by time). The device SDK's threads
// call the data and position sinks; the newest position goes to the component thread through a
// latest-value ring. A position report with a failure value marks the download failed: the failure
// delegate hears of it on the SDK's thread, and a stop then removes the partial file. So does a
// block the file did not take whole (dropped for lack of space, refused or written short). The file
// is written as "<name>.part" and takes its name only when the device sent it all; a download
// stopped before leaves its ".part" (what came is the user's).
#include <json/json.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteFileStreamMgrSet.h"
#include "interfaces/types/RecordTime.h"
#include "media/core/PendingStart.h"
#include "media/overlays/CLatestValueRing.h"
#include "media/recording/IRecordPackager.h"

namespace Avcore {

class CRecordStreamDownload {
  public:
    struct Progress {
        uint32_t received = 0;
        uint32_t total = 0;
        int speed = 0;
        bool valid = false;
        bool diskFull = false;
        int failure = 0;  // the position report's third value
    };
    // (download) on the SDK's thread, once per failed position report.
    using FailureHandler = fastdelegate::FastDelegate1<CRecordStreamDownload*>;
    // (folder) on the SDK's thread, when a block was dropped for lack of space.
    using DiskFullHandler = fastdelegate::FastDelegate1<const char*>;

    CRecordStreamDownload(const ComponentContext* context, const Partsdeck::IRemoteFileStreamMgrSet& streams,
                          uint64_t serial);
    CRecordStreamDownload(const CRecordStreamDownload&) = delete;
    CRecordStreamDownload& operator=(const CRecordStreamDownload&) = delete;
    ~CRecordStreamDownload();

    void SetHandlers(const FailureHandler& failure, const DiskFullHandler& diskFull);
    bool StartByFile(int device, const Json::Value& fileInfo, const std::string& folder,
                     const std::string& savedName, const std::string& format);
    bool StartByTime(int device, const Json::Value& fileInfo, const Devlink::RecordTime& start,
                     const Devlink::RecordTime& end, const std::string& folder, const std::string& savedName,
                     const std::string& format);
    // The same starts with the device stream started on the device's worker: started(the same
    // answer) once it is known; false also when CancelStart comes first. A download let go while it
    // waits answers nobody.
    using Started = std::function<void(bool)>;
    void StartByFileLater(int device, const Json::Value& fileInfo, const std::string& folder,
                          const std::string& savedName, const std::string& format, Started started);
    void StartByTimeLater(int device, const Json::Value& fileInfo, const Devlink::RecordTime& start,
                          const Devlink::RecordTime& end, const std::string& folder,
                          const std::string& savedName, const std::string& format, Started started);
    bool IsStarting() const { return starting_ != nullptr; }
    void CancelStart();
    // The newest report; sets the failure value from it.
    Progress ReadProgress();
    // Ends the device stream, then closes the file: its ".part" kept unless the download failed.
    // False when the file to keep could not be completed (its close failed): it is removed then.
    bool Stop();
    // The same for a download the device sent whole: its file takes its name. False when it could not
    // be completed or renamed: nothing stays then.
    bool Finish();
    // A block that did not reach the file whole fails the download with this value.
    static constexpr int kWriteFailed = -5;
    bool WriteFailed() const { return writeFailed_.load(); }
    // A download whose device went: its stop removes the file.
    void MarkFailed(int code) { failureValue_ = code; }

    int DeviceID() const { return deviceID_; }
    uint64_t Serial() const { return serial_; }
    int FailureValue() const { return failureValue_; }
    std::string FilePath() const;
    std::string PartPath() const;

    // The device stream's sinks (device SDK threads).
    bool OnData(int dataType, int reserved, unsigned char* buffer, int length);
    void OnPosition(int total, int received, int failure);

  private:
    // What both starts prepare; false when the file cannot be opened.
    bool Prepare(int device, const std::string& folder, const std::string& savedName,
                 const std::string& format);
    void StartLater(const Partsdeck::IRemoteFileStreamMgrSet::PlaybackRequest& request,
                    const Started& started);
    void OnStarted(int handle, const Started& started);
    bool OpenFile(const std::string& folder, const std::string& savedName, const std::string& format);
    bool End(bool whole);
    // Kept whole under its name, kept as its ".part", or deleted when the download failed.
    bool CloseFile(bool whole);
    void FailWrite();
    bool SpaceChecked() const { return spaceChecked_.load(); }

    ComponentContext context_{};
    const uint64_t serial_;
    int deviceID_ = 0;
    int playHandle_ = 0;
    Partsdeck::IRemoteFileStreamMgrSet::DataHandler dataHandler_;
    Partsdeck::IRemoteFileStreamMgrSet::PositionHandler positionHandler_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    std::string folder_;
    std::string fileName_;
    std::unique_ptr<IRecordPackager> packager_;
    CLatestValueRing<Progress> ring_;
    Partsdeck::IRemoteFileStreamMgrSet streams_{};
    int failureValue_ = 0;
    std::unique_ptr<PendingStart> starting_;  // a device stream start on its way
    std::atomic<uint8_t> reportFlag_{1};
    // Raised on the SDK's thread by the first block that did not reach the file whole.
    std::atomic<bool> writeFailed_{false};
    // "Camera" and "ZORA" products test the free space before each block; read once per start,
    // so the SDK's threads do not read the customer facts.
    std::atomic<bool> spaceChecked_{false};
    FailureHandler failureHandler_;
    DiskFullHandler diskFullHandler_;
};

}  // namespace Avcore
