#pragma once
// Files between the local disk and a device's file system over the device's "FileManager" JSON-RPC
// service: downloads whole or in 32768-byte pieces, uploads whole or in pieces of the caller's size.
// Plain uploads report their outcome to the page ("RemoteFileOptEvent"). Fills the "" copy of
// Partsdeck::IRemoteFileManagerSet when the page's protocol is "Protocol2". Each piece of device work
// is written once against a device line: through the client's synchronous slots for a caller that
// waits, or on the device's worker for the later slots, whose downloads gather under a temporary name
// that takes the file's name on the component thread only while the login and the caller hold.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"

namespace Devlink {

class CRemoteDeviceMgr;

class CRemoteFileManager {
  public:
    using ProgressHandler = Partsdeck::IRemoteFileManagerSet::ProgressHandler;
    static constexpr int kPieceBytes = 32768;
    static constexpr int kWholeDownloadBytes = 1048576;

    explicit CRemoteFileManager(const ComponentContext* context);
    CRemoteFileManager(const CRemoteFileManager&) = delete;
    CRemoteFileManager& operator=(const CRemoteFileManager&) = delete;
    ~CRemoteFileManager();

    // Slots of the set.
    bool DownloadFile(int deviceID, const char* remotePath, const char* localPath);
    bool UploadFile(int deviceID, const char* localPath, const char* remoteFolder, const char* remoteName);
    bool DownloadPiece(int deviceID, const char* remotePath, const char* localPath);
    int SubcontractUploadFile(int deviceID, const char* localPath, const char* remoteFolder,
                              const char* remoteName, unsigned int pieceSize,
                              const ProgressHandler* progress);

    bool DownloadFileLater(int deviceID, const char* remotePath, const char* localPath,
                           const Partsdeck::LaterAnswer* answer);
    bool UploadFileLater(int deviceID, const char* localPath, const char* remoteFolder,
                         const char* remoteName, const Partsdeck::LaterAnswer* answer);
    bool DownloadPieceLater(int deviceID, const char* remotePath, const char* localPath,
                            const Partsdeck::LaterAnswer* answer);
    bool SubcontractUploadFileLater(int deviceID, const char* localPath, const char* remoteFolder,
                                    const char* remoteName, unsigned int pieceSize,
                                    const Partsdeck::LaterAnswer* answer);

    // Instance numbers belong to one device each. Workers of several components download at once,
    // so the table is read and written under its lock and every call has its own reply buffer.
    struct FileObjects {
        std::mutex mutex;
        std::map<int, uint32_t> ids;
    };

  private:
    void OnPluginInitialized();
    void OnImplComLoaded();
    void ReportUpload(bool success, int code);
    // The login a later call is made on; 0 when the device is not logged in.
    int32_t LoginOf(int deviceID) const;
    bool PostLater(int deviceID, Partsdeck::IDeviceCall* call);

    const ComponentContext* context_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> deviceMgrSet_;
    Foundation::CSharedPtr<CRemoteDeviceMgr> deviceMgr_;
    // Shared with the calls on the workers, which outlive nothing of this object but these.
    const std::shared_ptr<FileObjects> objects_ = std::make_shared<FileObjects>();
    const std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CRemoteFileManager);
