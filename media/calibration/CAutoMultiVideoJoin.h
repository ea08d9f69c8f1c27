#pragma once
// Panorama joining of a multi-sensor camera: the worker has the device render one still picture per
// sensor, downloads and decodes them, rotates them as the lens block asks, appends them to one data
// file and runs the panorama program over its shared-memory channel; the program's verdict reaches
// the page as "JpegVideoJoinInfo". The two parameter files it writes can be uploaded to the device.
// One join runs at a time; its event reaches the page on the component thread.
#include <json/json.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/CFileMapProcess.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IJpegDecSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "media/calibration/PanoStitchRecords.h"
#include "media/calibration/SpliceUpload.h"
#include "media/core/HostBindings.h"
#include "media/core/PendingStart.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/PostWhileAlive.h"
#include "platform/WholeFile.h"

namespace Avcore {

class CAutoMultiVideoJoin {
  public:
    static constexpr int kReplySize = 1024;
    static constexpr int kFileReplySize = 1023;
    static constexpr int kDeviceWaitMs = 20000;
    static constexpr const char* kProgram = "Stitchery";
    static constexpr const char* kDataFile = "pano_imageData.log";
    static constexpr int kNoSourceSize = -102;
    static constexpr int kPictureFailed = -104;

    // One prepared picture: I420 bytes and their size.
    struct Prepared {
        int width = 0;
        int height = 0;
        int channel = 0;
        std::vector<unsigned char> i420;
    };

    explicit CAutoMultiVideoJoin(const ComponentContext* context);
    CAutoMultiVideoJoin(const CAutoMultiVideoJoin&) = delete;
    CAutoMultiVideoJoin& operator=(const CAutoMultiVideoJoin&) = delete;
    ~CAutoMultiVideoJoin();

    // Page methods.
    bool StartVideoJoin(int channel);
    bool StartVideoJoinRange(int channel, int startIndex, int num);
    bool StartVideoJoinOf(unsigned deviceID, int channel, int startIndex, int num);
    bool SetLensInfo(const char* lensInfo);
    bool IsVideoJoining();
    // UpLoadSpliceFile and DownloadAllPicFromDevice wait for the device (the page host's and the older
    // interface's road); their ...Later siblings answer once the device's worker is done.
    bool UpLoadSpliceFile(int channel);
    void UpLoadSpliceFileLater(int channel, int id);
    bool DownloadAllPicFromDevice(int channel, int sensorNum);
    void DownloadAllPicFromDeviceLater(int channel, int sensorNum, int id);
    bool DownloadAllPicFromDeviceOf(unsigned deviceID, int channel, int sensorNum);
    void DownloadAllPicFromDeviceOfLater(unsigned deviceID, int channel, int sensorNum, int id);
    bool SetCurJoiningActivatedDeviceID(unsigned deviceID);

    bool setInfo(const char* text);
    void WaitForJoin() { worker_.Join(); }
    PanoLensParams Lens();
    int TotalSensorNum();
    // The sensor indexes the latest join prepared, in order.
    std::vector<int> PreparedSensors();
    // The channel name of the panorama program; tests give each run its own.
    void SetChannelName(const std::string& name) { channelName_ = name; }

  private:
    void OnImplComLoaded();
    void OnPreLogout(unsigned int deviceID);
    int LastLogin() const;
    std::string UserFolder() const;
    std::string Separator() const;
    void StartWorker(int device, int channel, int startIndex, int num);
    // The device's part, on whichever thread the line runs: a request's parsed reply, or none.
    static std::optional<Json::Value> Ask(Partsdeck::IDeviceLine& line, const std::string& method,
                                          int channel);
    static bool GeneratePictures(Partsdeck::IDeviceLine& line, int channel);
    // From the join's own thread: the request goes to the device's worker and is waited for there.
    bool Transmit(int device, const char* method, int channel, Json::Value& reply);
    // The generated pictures downloaded (when generated) and, with publish, told to the page.
    bool downloadPictures(int device, int count, bool publish, bool generated);
    void DownloadLater(int device, int channel, int sensorNum, int id);
    // The generated pictures from `index` on, one after another on the device's worker; then, as
    // downloadPictures with publish, the page told and answered `id`.
    void DownloadPicturesLater(int device, int count, int index, Json::Value paths, int id);
    void PicturesResult(const Json::Value& paths);
    static std::string RemotePicture(int index);
    std::string LocalPicture(int index) const;
    // The join's files for the upload, and the device they go to.
    std::vector<SpliceFile> SpliceFiles(int& device);
    void startVideoJoin();
    // Decodes and turns the sensor's picture and appends its planes to the join's data file; false when
    // the picture cannot be read or decoded or the planes are not written.
    bool PrepareImage(int sensor, int rotate, int sourceWidth, int sourceHeight, int channel, Prepared& image,
                      platform::WholeFile& dataFile);
    bool RunProgram(const PanoStitchRequest& request, int& errorCode, bool& exiting);
    void ConvertToUtf8(const std::string& path);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevice_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet> remoteFiles_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> localFiles_;
    Foundation::CSharedPtr<Partsdeck::IJpegDecSet> jpegDecoder_;
    std::mutex mutex_;  // the lens block, the pending parameters, the work folder
    PanoLensParams lensParams_{};
    int totalSensorNum_ = 0;
    std::atomic<bool> joining_{false};
    CDelegateThread worker_;
    int deviceID_ = 0;
    int channel_ = 0;
    int startIndex_ = 0;
    int num_ = 0;
    std::string workFolder_;
    std::vector<int> preparedSensors_;
    Foundation::CFileMapProcess program_;
    std::atomic<bool> exiting_{false};
    int activatedDeviceID_ = 0;
    std::string channelName_ = kProgram;
    bool registered_ = false;
    LivenessFlag alive_ = MakeLivenessFlag();
    // The pictures on their way, by page call id: their login's end answers them false at once.
    struct PictureDownload {
        int device = 0;
        std::unique_ptr<PendingStart> pending;
    };
    std::map<int, PictureDownload> pictureDownloads_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CAutoMultiVideoJoin);
