#include "device/CRemoteFileManager.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/JsonRead.h"
#include "device/ProtocolName.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/ICustomerInfoSet.h"
#include "platform/FileNameParts.h"
#include "platform/WholeFile.h"

namespace Devlink {

namespace {

constexpr int kReplySize = 1023;
constexpr int kCarrierWait = 20000;
constexpr int kUploadReplyBytes = 1024;

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string Text(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

// The whole file in binary; empty when it cannot be read. `size` is its length, -1 when it cannot
// be opened.
std::vector<uint8_t> ReadWholeFile(const std::string& path, int64_t& size) {
    size = -1;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr) {
        return {};
    }
    std::fseek(file.get(), 0, SEEK_END);
    size = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    if (size <= 0) {
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    return bytes;
}

}  // namespace

CRemoteFileManager::CRemoteFileManager(const ComponentContext* context) : context_(context) {
    Foundation::ConnectHostSignal(
        context_, "PluginInitializedSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteFileManager::OnPluginInitialized));
    Foundation::ConnectHostSignal(context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CRemoteFileManager::OnImplComLoaded));
}

CRemoteFileManager::~CRemoteFileManager() {
    Foundation::DisconnectHostSignal(
        context_, "PluginInitializedSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteFileManager::OnPluginInitialized));
    Foundation::DisconnectHostSignal(
        context_, "ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CRemoteFileManager::OnImplComLoaded));
}

void CRemoteFileManager::OnPluginInitialized() {
    deviceMgrSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(context_, "");
    if (!CustomerProtocolIs2(Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(context_, ""))) {
        return;
    }
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(context_, "");
    if (!set) {
        return;
    }
    set->DownloadFile.bind(this, &CRemoteFileManager::DownloadFile);
    set->UploadFile.bind(this, &CRemoteFileManager::UploadFile);
    set->DownloadPiece.bind(this, &CRemoteFileManager::DownloadPiece);
    set->SubcontractUploadFile.bind(this, &CRemoteFileManager::SubcontractUploadFile);
}

bool CRemoteFileManager::Send(int deviceID, const Json::Value& request, Json::Value& reply, int replySize) {
    if (!deviceMgrSet_ || deviceMgrSet_->TransmitInfoOf.empty()) {
        return false;
    }
    const std::string text = Foundation::WriteStyledJson(request);
    std::array<char, kReplySize + 1> buffer{};
    return deviceMgrSet_->TransmitInfoOf(deviceID, text.c_str(), buffer.data(),
                                         std::min(replySize, kReplySize), kCarrierWait) &&
           ParseJsonText(buffer.data(), reply);
}

bool CRemoteFileManager::SendWithData(int deviceID, const Json::Value& request, const void* data, int length,
                                      void* binary, int& binarySize, Json::Value& reply) {
    if (!deviceMgrSet_ || deviceMgrSet_->TransmitInfoExOf.empty()) {
        return false;
    }
    const std::string text = Foundation::WriteStyledJson(request);
    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary out{binary, binarySize};
    // The reply text is copied without a terminator: one byte of the buffer stays zero.
    std::array<char, kReplySize + 1> buffer{};
    const bool sent =
        deviceMgrSet_->TransmitInfoExOf(deviceID, text.c_str(), buffer.data(), kReplySize, data, length,
                                        binary == nullptr ? nullptr : &out, kCarrierWait);
    binarySize = binary == nullptr ? 0 : out.size;
    return sent && ParseJsonText(buffer.data(), reply);
}

uint32_t CRemoteFileManager::GetObjectID(int deviceID) {
    {
        std::lock_guard<std::mutex> lock(objectsMutex_);
        if (auto known = fileManagerObjects_.find(deviceID);
            known != fileManagerObjects_.end() && known->second != 0) {
            return known->second;
        }
    }
    Json::Value request(Json::objectValue);
    request["method"] = "FileManager.factory.instance";
    request["params"] = Json::Value();
    Json::Value reply;
    uint32_t object = 0;
    if (Send(deviceID, request, reply)) {
        const Json::Value& result = JsonMember(reply, "result");
        object = result.isNull() ? 0 : JsonUnsigned(result);
    }
    std::lock_guard<std::mutex> lock(objectsMutex_);
    fileManagerObjects_[deviceID] = object;
    return object;
}

Json::Value CRemoteFileManager::Request(int deviceID, const char* method) {
    Json::Value request(Json::objectValue);
    request["method"] = method;
    request["object"] = static_cast<Json::UInt>(GetObjectID(deviceID));
    return request;
}

bool CRemoteFileManager::DownloadFile(int deviceID, const char* remotePath, const char* localPath) {
    Json::Value request = Request(deviceID, "FileManager.downloadFile");
    request["params"]["fileName"] = Text(remotePath);
    std::vector<uint8_t> buffer(kWholeDownloadBytes, 0);
    int received = kWholeDownloadBytes;
    Json::Value reply;
    if (!SendWithData(deviceID, request, nullptr, 0, buffer.data(), received, reply)) {
        return false;
    }
    const Json::Value& result = JsonMember(reply, "result");
    if (!result.isBool() || !result.asBool()) {
        return false;
    }
    const Json::Value& fileLength = JsonMember(JsonMember(reply, "params"), "fileLength");
    const int64_t length = fileLength.isInt() ? fileLength.asInt() : 0;
    // Only the bytes that arrived: a shorter attachment is an incomplete download, not zeros.
    if (length > received) {
        return false;
    }
    const size_t count = static_cast<size_t>(std::clamp<int64_t>(length, 0, kWholeDownloadBytes));
    // Whole or not at all: a failed write keeps the earlier file of the name.
    return platform::WriteWholeFile(Text(localPath), buffer.data(), count);
}

int64_t CRemoteFileManager::ProbeLength(int deviceID, const std::string& remotePath) {
    if (remotePath.empty()) {
        return 0;
    }
    Json::Value request = Request(deviceID, "FileManager.downloadPiece");
    request["params"]["fileName"] = remotePath;
    request["params"]["offset"] = 0;
    request["params"]["needLength"] = 1;
    uint8_t probe[2] = {};
    int size = sizeof(probe);
    Json::Value reply;
    if (!SendWithData(deviceID, request, nullptr, 0, probe, size, reply)) {
        return 0;
    }
    const Json::Value& params = JsonMember(reply, "params");
    if (JsonMember(params, "fileLength").isNull() || JsonMember(params, "packetLength").isNull()) {
        return 0;
    }
    return JsonUnsigned(params["fileLength"]);
}

bool CRemoteFileManager::DownloadPiece(int deviceID, const char* remotePath, const char* localPath) {
    const std::string remote = Text(remotePath);
    const std::string local = Text(localPath);
    const int64_t length = ProbeLength(deviceID, remote);
    if (length == 0) {
        return false;
    }
    // The pieces gather under a temporary name; only a whole transfer replaces the earlier file.
    platform::WholeFile file(local);
    if (!file.Open()) {
        return false;
    }
    std::vector<uint8_t> buffer(kPieceBytes, 0);
    int64_t received = 0;
    bool written = true;
    while (received < length && written) {
        const int64_t need = std::min<int64_t>(length - received, kPieceBytes);
        Json::Value request = Request(deviceID, "FileManager.downloadPiece");
        request["params"]["fileName"] = remote;
        request["params"]["offset"] = static_cast<Json::Int64>(received);
        request["params"]["needLength"] = static_cast<Json::Int64>(need);
        // The whole buffer for every piece, whatever the last piece's length was.
        int binarySize = kPieceBytes;
        Json::Value reply;
        if (!SendWithData(deviceID, request, nullptr, 0, buffer.data(), binarySize, reply)) {
            break;
        }
        const Json::Value& params = JsonMember(reply, "params");
        if (JsonMember(params, "fileLength").isNull() || JsonMember(params, "packetLength").isNull()) {
            break;
        }
        const int64_t piece = JsonUnsigned(params["packetLength"]);
        // A piece that brings nothing would be asked for again without end; one longer than what
        // arrived would read past the data.
        if (piece == 0 || piece > binarySize) {
            break;
        }
        written = file.Write(buffer.data(), static_cast<size_t>(piece));
        received += piece;
    }
    // A transfer that broke off, or a piece the disk refused, leaves the earlier file and no part.
    return received == length && written && file.Commit();
}

void CRemoteFileManager::ReportUpload(bool success, int code) {
    Json::Value params(Json::objectValue);
    params["Type"] = "uploadFile";
    params["Result"] = success;
    params["Code"] = code;
    // Page event "RemoteFileOptEvent" {Type, Result, Code}: a file upload to the device ended ("uploadFile"), with its result and the device's code.
    Foundation::FirePageEvent(context_, "RemoteFileOptEvent", params);
}

bool CRemoteFileManager::UploadFile(int deviceID, const char* localPath, const char* remoteFolder,
                                    const char* remoteName) {
    const int code = UploadOutcome(deviceID, Text(localPath), Text(remoteFolder), Text(remoteName));
    ReportUpload(code == 200, code);
    return code == 200;
}

int CRemoteFileManager::UploadOutcome(int deviceID, const std::string& localPath, const std::string& folder,
                                      const std::string& name) {
    int64_t size = -1;
    const std::vector<uint8_t> bytes = ReadWholeFile(localPath, size);
    if (size <= 0) {
        return 410;
    }
    const std::string extension(platform::BareExtensionOf(localPath));
    if (folder.empty() || name.empty() || extension.empty()) {
        return 400;
    }
    Json::Value preUpload(Json::objectValue);
    preUpload["method"] = "FileManager.preUploadFile";
    preUpload["params"]["filePath"] = folder + name;
    preUpload["params"]["fileLength"] = static_cast<Json::UInt64>(size);
    preUpload["params"]["FileType"] = extension;
    Json::Value reply;
    if (!Send(deviceID, preUpload, reply)) {
        return 400;
    }
    const Json::Value& params = JsonMember(reply, "params");
    const Json::Value& proceed = JsonMember(params, "Continue2Upload");
    if (proceed.isNull()) {
        return 400;
    }
    if (!(proceed.isBool() && proceed.asBool())) {
        const Json::Value& reason = JsonMember(JsonMember(params, "Details"), "Reason");
        return 400 + (reason.isNull() ? 0 : JsonSigned(reason, 0));
    }
    if (bytes.empty()) {
        return 410;
    }
    Json::Value upload = Request(deviceID, "FileManager.uploadFile");
    upload["params"]["fileName"] = name;
    upload["params"]["fileLength"] = static_cast<Json::UInt64>(bytes.size());
    upload["params"]["Path"] = folder;
    uint8_t answer[kUploadReplyBytes] = {};
    int answerSize = kUploadReplyBytes;
    Json::Value uploaded;
    const bool sent = SendWithData(deviceID, upload, bytes.data(), static_cast<int>(bytes.size()), answer,
                                   answerSize, uploaded);
    return sent ? 200 : 411;
}

bool CRemoteFileManager::SendPiece(int deviceID, const Json::Value& request, const uint8_t* data,
                                   int length) {
    if (length <= 0) {
        return false;
    }
    int none = 0;
    Json::Value reply;
    if (!SendWithData(deviceID, request, data, length, nullptr, none, reply)) {
        return false;
    }
    // A piece the device refused did not go through.
    const Json::Value& result = JsonMember(reply, "result");
    return !result.isBool() || result.asBool();
}

int CRemoteFileManager::SubcontractUploadFile(int deviceID, const char* localPath, const char* remoteFolder,
                                              const char* remoteName, unsigned int pieceSize,
                                              const ProgressHandler* progress) {
    const std::string folder = Text(remoteFolder);
    const std::string name = Text(remoteName);
    int64_t size = -1;
    // Binary: the bytes travel unchanged.
    const std::vector<uint8_t> bytes = ReadWholeFile(Text(localPath), size);
    if (size < 0) {
        return 0;
    }
    Json::Value preUpload(Json::objectValue);
    preUpload["method"] = "FileManager.preUploadFile";
    preUpload["params"]["fileLength"] = static_cast<Json::Int64>(size);
    preUpload["params"]["filePath"] = folder + name;
    Json::Value reply;
    // The reply buffer keeps room for its terminator.
    if (!Send(deviceID, preUpload, reply, kReplySize)) {
        return 0;
    }
    const Json::Value& params = JsonMember(reply, "params");
    if (!reply.isObject() || !reply.isMember("result") || JsonMember(params, "Continue2Upload").isNull()) {
        return 0;
    }
    if (!(params["Continue2Upload"].isBool() && params["Continue2Upload"].asBool())) {
        const int32_t reason = JsonSigned(JsonMember(JsonMember(params, "Details"), "Reason"), 0);
        return reason != 0 ? -reason : 0;
    }
    if (size == 0 || bytes.empty() || pieceSize == 0) {
        return 0;
    }
    Json::Value begin = Request(deviceID, "FileManager.uploadFile");
    begin["params"]["fileName"] = name;
    begin["params"]["fileLength"] = 0;
    begin["params"]["Path"] = folder;
    begin["params"]["Status"] = "Begin";
    Json::Value began;
    if (!Send(deviceID, begin, began)) {
        return 0;
    }
    const size_t total = bytes.size();
    const int pieces = static_cast<int>(total / pieceSize + (total % pieceSize != 0 ? 1 : 0));
    bool lastSent = false;
    for (int i = 0; i < pieces; ++i) {
        const size_t from = static_cast<size_t>(i) * pieceSize;
        const size_t to = std::min(from + pieceSize, total);
        const int length = static_cast<int>(to - from);
        Json::Value piece = Request(deviceID, "FileManager.uploadFile");
        piece["params"]["fileName"] = name;
        piece["params"]["fileLength"] = length;
        piece["params"]["Path"] = folder;
        piece["params"]["Status"] = "Uploading";
        lastSent = SendPiece(deviceID, piece, bytes.data() + from, length);
        if (progress != nullptr && !progress->empty()) {
            (*progress)(lastSent ? i + 1 : -1, pieces, "");
        }
        if (!lastSent) {
            break;
        }
    }
    Json::Value end = Request(deviceID, "FileManager.uploadFile");
    end["params"]["fileName"] = name;
    end["params"]["fileLength"] = 0;
    end["params"]["Path"] = folder;
    end["params"]["Status"] = "End";
    Json::Value ended;
    Send(deviceID, end, ended);
    return lastSent ? 1 : 0;
}

}  // namespace Devlink
