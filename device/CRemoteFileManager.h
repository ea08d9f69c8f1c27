#pragma once
// Files between the local disk and a device's file system over the device's "FileManager" JSON-RPC
// service: downloads whole or in 32768-byte pieces, uploads whole or in pieces of the caller's size.
// Plain uploads report their outcome to the page ("RemoteFileOptEvent"). Fills the "" copy of
// Partsdeck::IRemoteFileManagerSet when the page's protocol is "Protocol2".
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"

namespace Devlink {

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

  private:
    void OnPluginInitialized();
    void OnImplComLoaded() {}
    // The device's file-manager instance, fetched once per device; 0 when the device gives none.
    uint32_t GetObjectID(int deviceID);
    bool Send(int deviceID, const Json::Value& request, Json::Value& reply, int replySize = 1023);
    bool SendWithData(int deviceID, const Json::Value& request, const void* data, int length, void* binary,
                      int& binarySize, Json::Value& reply);
    Json::Value Request(int deviceID, const char* method);
    int64_t ProbeLength(int deviceID, const std::string& remotePath);
    int UploadOutcome(int deviceID, const std::string& localPath, const std::string& folder,
                      const std::string& name);
    void ReportUpload(bool success, int code);
    bool SendPiece(int deviceID, const Json::Value& request, const uint8_t* data, int length);

    const ComponentContext* context_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> deviceMgrSet_;
    // Instance numbers belong to one device each. Workers of several components download at once,
    // so the table is read and written under its lock and every call has its own reply buffer.
    std::mutex objectsMutex_;
    std::map<int, uint32_t> fileManagerObjects_;
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CRemoteFileManager);
