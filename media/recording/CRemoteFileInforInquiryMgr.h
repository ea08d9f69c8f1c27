#pragma once
// The page's record search on a device: a month's overview of the days with recordings, paged
// record queries (start, next page, stop), and single files moved to and from the device that was
// logged in last. Queries go to the device client's record-query set of the page's protocol, files
// to its file set; this class adds no device work of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/IRemoteInfoQueryingSet.h"
#include "media/core/HostBindings.h"
#include "media/core/PendingStart.h"

namespace Avcore {

class CRemoteFileInforInquiryMgr {
  public:
    explicit CRemoteFileInforInquiryMgr(const ComponentContext* context);
    CRemoteFileInforInquiryMgr(const CRemoteFileInforInquiryMgr&) = delete;
    CRemoteFileInforInquiryMgr& operator=(const CRemoteFileInforInquiryMgr&) = delete;
    ~CRemoteFileInforInquiryMgr();

    // Page methods.
    const char* QueryRecordFileBitmap(unsigned int deviceID, int channel, int recordType, int year, int month,
                                      const char* cardInfo);
    unsigned int StartRecordInfoQuerying(unsigned int deviceID, int channel, int streamType, int recordType,
                                         const char* startTime, const char* endTime, const char* cardInfo);
    const char* FindNextRecordInfo(unsigned int handle, int count);
    void FindNextRecordInfoLater(unsigned int handle, int count, int id);
    void QueryRecordFileBitmapLater(unsigned int deviceID, int channel, int recordType, int year, int month,
                                    const char* cardInfo, int id);
    bool StopRecordInfoQuerying(unsigned int handle);
    bool DownloadFile(const char* remotePath, const Foundation::WritePath& localPath);
    bool UploadFile(const Foundation::ReadPath& localPath, const char* remotePath,
                    const char* remoteFileName);
    int SubcontractUploadFile(const Foundation::ReadPath& localPath, const char* remotePath,
                              const char* remoteFileName, unsigned int size);
    int SubcontractDownloadFile(const char* remotePath, const Foundation::WritePath& localPath);
    void DownloadFileLater(const char* remotePath, const Foundation::WritePath& localPath, int id);
    void UploadFileLater(const Foundation::ReadPath& localPath, const char* remotePath,
                         const char* remoteFileName, int id);
    void SubcontractUploadFileLater(const Foundation::ReadPath& localPath, const char* remotePath,
                                    const char* remoteFileName, unsigned int size, int id);
    void SubcontractDownloadFileLater(const char* remotePath, const Foundation::WritePath& localPath, int id);

  private:
    // The searches' batches on their way, by call id: a stop, a logout or a remote exit answers them
    // "" at once.
    void CancelFinds(const std::function<bool(uint32_t handle)>& which);
    void RegisterMethods();
    void OnImplComLoaded();
    void OnPluginInitialized();
    void OnRemoteComExit();
    void OnPreLogout(unsigned int deviceID);
    void CancelTransfers(unsigned int deviceID);
    void TransferLater(int id, bool noLater, const std::function<int()>& waiting,
                       const std::function<void(int)>& answer,
                       const std::function<bool(int, const Partsdeck::LaterAnswer*)>& start);
    bool CancelOnDevice(uint32_t handle);
    void CopyQuerySlots(const char* objectName);
    int LastLogin() const;
    const Partsdeck::IRemoteFileManagerSet* Files() const;

    ComponentContext context_{};
    // Open query handle -> the device it searches; a query goes with its stop, its login's end or the
    // component's exit.
    std::map<uint32_t, uint32_t> openQueries_;
    struct PendingFind {
        uint32_t handle;
        std::unique_ptr<PendingStart> pending;
    };
    std::map<int, PendingFind> finds_;
    std::map<int, std::unique_ptr<PendingStart>> calendars_;  // page call id -> calendar on its way
    // Files moved to or from a device, by page call id: the login's end answers them their failure.
    struct PendingTransfer {
        int deviceID = 0;
        std::unique_ptr<PendingStart> pending;
    };
    std::map<int, PendingTransfer> transfers_;
    Partsdeck::IRemoteInfoQueryingSet querySlots_{};
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet> fileManager_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRemoteFileInforInquiryMgr);
