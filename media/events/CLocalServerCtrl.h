#pragma once
// The page's control of event pictures: starts and stops the reception of the latest login's
// intelligent events on one channel or a list of channels, makes the picture folder and points the
// local web service at it, watches the folder's free space and passes the page's picture requests to
// its receiver. Everything runs on the component thread (page methods, signals, timers).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ISnapManagerSet.h"
#include "interfaces/ITimerSet.h"
#include "media/core/CHTTPServer.h"
#include "media/core/CPageWorker.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"
#include "media/events/CEventPicReceiver.h"

namespace Avcore {

class CLocalServerCtrl {
  public:
    // Free bytes of the volume that holds a folder; 0 when it cannot be read.
    using DiskFreeQuery = std::function<uint64_t(const char*)>;

    explicit CLocalServerCtrl(const ComponentContext* context);
    CLocalServerCtrl(const CLocalServerCtrl&) = delete;
    CLocalServerCtrl& operator=(const CLocalServerCtrl&) = delete;
    virtual ~CLocalServerCtrl();

    // Page methods.
    bool SetFaceFilePath(const Foundation::ReadPath& fileName);
    // The ...Later siblings answer once the device's name and serial came from the device's worker.
    void SetFaceFilePathLater(const Foundation::ReadPath& fileName, int id);
    bool ClipFacePicture(int nWidth, int nHeight, int left, int top, int right, int bottom);
    void ClipFacePictureLater(int nWidth, int nHeight, int left, int top, int right, int bottom, int id);
    bool StartRecvFacePic(int nChannel);
    void StartRecvFacePicLater(int nChannel, int id);
    bool StartRecvFacePicEx(const char* pchDeviceIP, const char* pchUsrName, const char* pchUsrPassWord,
                            int nChannel);
    void StartRecvFacePicExLater(const char* pchDeviceIP, const char* pchUsrName, const char* pchUsrPassWord,
                                 int nChannel, int id);
    bool StopRecvFacePic(int nChannel);
    bool RegisterFaceInfo(const char* JsonConfig, const Foundation::NamePart& szName, int nOperateType);
    bool SyncFaceRecognitionDB();
    void SyncFaceRecognitionDBLater(int id);
    bool StopSyncFaceRecognitionDB();
    const char* GetCarInfoByIndex(const char* szIndex);
    bool StartBatchRegister(const char* JsonConfig);
    bool StopBatchRegister(int nChannel);
    bool GetPicFileNum(const Foundation::FolderPath& szFilePath);
    void GetPicFileNumLater(const Foundation::FolderPath& szFilePath, int id);
    bool SaveFailRegisterFile(const Foundation::WritePath& szFilePath);
    void SaveFailRegisterFileLater(const Foundation::WritePath& szFilePath, int id);
    bool DeleteOneFaceInfo(const char* szTag);
    bool SetFaceDBToken(int nToken);
    bool SetUnvanishedTrans(const char* event, bool bUnvanished);
    bool SetTrafficStoreFilterType(int nType);
    bool StartBatchRecvFacePic(const char* config);
    bool StopBatchRecvFacePic(const char* config);

    CEventPicReceiver* Receiver() { return receiver_.get(); }
    const std::vector<int>& Channels() const { return channels_; }
    const std::string& DeviceName() const { return deviceName_; }
    void SetDiskFreeQuery(DiskFreeQuery query) { diskFree_ = std::move(query); }

    // The device's machine name and serial number joined by "_", as one folder level.
    std::string GetDeviceNameAndSerial();
    // The reception folder's name below the snapshot storage: the one in use, else the one the next
    // reception takes. Whatever is saved there is served by the picture server once a reception runs.
    std::string ReceptionName();

  private:
    enum class Separator { Backslash, RootPath };

    void OnImplComLoaded();
    void OnImplComPreRelease() {}
    void OnLocalFuncExit();
    void OnRemoteDevicePreLogout(unsigned int deviceID);
    void EndReceptionOf(int deviceID);
    void OnDeviceReconnected(unsigned int deviceID);
    void RegisterMethods();
    bool EnsurePictureServer();

    std::optional<std::string> ReceptionFolder(bool fillName, bool productClearsName, Separator separator,
                                               const char* function);
    bool StartDiskTimer(uint64_t intervalMs);
    void KillTimer(uint64_t& timerId);
    int CheckDiskSpace(bool atStart);
    void StopDiskTimer();
    int OnDiskTimer(uint64_t timerId);
    int OnBatchChannelTimer(uint64_t timerId);
    void ConnectStateSignal();
    static void RemoveFirst(std::vector<int>& channels, int channel);
    void HandChannels();

    int LastLogin();
    // Whether the last login's device has the channel: never below 0, and below its channel count
    // when the device client knows one.
    bool IsChannelOfLastLogin(int channel);
    // The device's part, on whichever thread the line runs: nothing of this object is touched.
    struct DeviceNaming {
        std::string name;
        uint32_t configObject = 0;
    };
    static bool Transmit(Partsdeck::IDeviceLine& line, const std::string& request, Json::Value& reply);
    static DeviceNaming FetchDeviceName(Partsdeck::IDeviceLine& line, uint32_t configObject);
    // then(loginHeld) once the reception's name is known: at once, or when the device's worker is back.
    void WithReceptionName(std::function<void(bool)> then);
    bool StartReceiving(int nChannel, bool fillName);
    // A later start: start(nChannel, false) once the name is known, answered to id.
    void StartLater(int nChannel, int id, bool (CLocalServerCtrl::*start)(int, bool));
    bool StartReceivingEx(int nChannel, bool fillName);

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> httpSvr_;
    Foundation::CSharedPtr<Partsdeck::ISnapManagerSet> snapManager_;
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    std::unique_ptr<CEventPicReceiver> receiver_;
    bool methodsRegistered_ = false;

    std::string currentFolder_;
    uint64_t diskTimerId_ = 0;
    std::string deviceName_;
    uint32_t configObjectId_ = 0;
    std::vector<int> channels_;
    // Channels whose reception a logout ended: their stop finds nothing left to end and answers false.
    std::set<int> endedByLogout_;
    std::map<int, bool> batchChannels_;
    std::mutex batchLock_;
    bool batchPending_ = false;
    uint64_t batchTimerId_ = 0;
    DiskFreeQuery diskFree_;
    // Counted up by every stop of the reception: a start that waited for the device's name gives up.
    uint64_t receptionStops_ = 0;
    LivenessFlag alive_ = MakeLivenessFlag();
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CLocalServerCtrl);
