/*
 * Moves files to and from a device with JSON requests, the file bytes travelling beside them as
 * binary data. The protocol work sits in free functions that see only a device line and the cache
 * of object IDs, so the direct methods and the "Later" ones share it. The direct methods run the
 * exchange inside the call, while the others post it to the device and answer through a
 * LaterAnswer. A download is gathered in a temporary file and gets its name by a separate Commit
 * at the end. Posted calls hold the cache and the alive flag by shared pointer, as they may
 * outlast the manager.
 */
#include "device/CRemoteFileManager.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/CRemoteDeviceMgr.h"
#include "device/DeviceStartCall.h"
#include "device/JsonRead.h"
#include "device/ProtocolName.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/SetDeviceLine.h"
#include "platform/FileNameParts.h"
#include "platform/WholeFile.h"

namespace Devlink {

namespace {

// One less than the 1024 bytes of the reply buffers, which leaves room for the closing zero.
constexpr int kReplySize = 1023;
// Applies to each exchange that goes through SendWithData; plain Send passes no wait.
constexpr int kCarrierWait = 20000;
// Room for the binary answer to an upload sent in one message.
constexpr int kUploadReplyBytes = 1024;

// Closes the file on each way out of ReadWholeFile, the early returns included.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Building a string from a null pointer is undefined, so null becomes an empty string. The copy
// also lets a posted call own its text after the caller's pointers have gone.
std::string Text(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

// The whole file in binary; empty when it cannot be read. `size` is its length, -1 when it cannot
// be opened.
std::vector<uint8_t> ReadWholeFile(const std::string& path, int64_t& size) {
    // Stays -1 when the file does not open, so a caller can tell a missing file from an empty one,
    // which gives 0. UploadInPieces depends on the difference.
    size = -1;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr) {
        return {};
    }
    std::fseek(file.get(), 0, SEEK_END);
    size = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    // Also catches a failed ftell, which returns -1.
    if (size <= 0) {
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A short read shrinks the vector to the bytes really read, while `size` keeps the measured
    // length. The two can therefore differ, and callers test both.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    return bytes;
}

using FileObjects = CRemoteFileManager::FileObjects;
using Line = Partsdeck::IDeviceLine;
// A download gathered under its temporary name, not yet named; null when it did not come whole.
using Fetched = std::unique_ptr<platform::WholeFile>;

bool Send(Line& line, const Json::Value& request, Json::Value& reply, int replySize = kReplySize) {
    const std::string text = Foundation::WriteStyledJson(request);
    // Zeroed and one byte longer than the largest reply asked for, so the text handed to the
    // parser is terminated even when the reply fills it.
    std::array<char, kReplySize + 1> buffer{};
    // The parser runs only after a successful exchange; false therefore means either no reply or
    // one that is not JSON.
    return line.TransmitInfo(text.c_str(), buffer.data(), std::min(replySize, kReplySize)) &&
           ParseJsonText(buffer.data(), reply);
}

bool SendWithData(Line& line, const Json::Value& request, const void* data, int length, void* binary,
                  int& binarySize, Json::Value& reply) {
    const std::string text = Foundation::WriteStyledJson(request);
    // binarySize works both ways: it goes in as the room in `binary` and comes out as the number
    // of bytes that arrived. Without a binary buffer it comes out as 0.
    Partsdeck::IDeviceLine::TransmitBinary out{binary, binarySize};
    // The reply text is copied without a terminator: one byte of the buffer stays zero.
    std::array<char, kReplySize + 1> buffer{};
    const bool sent = line.TransmitInfoEx(text.c_str(), buffer.data(), kReplySize, data, length,
                                          binary == nullptr ? nullptr : &out, kCarrierWait);
    binarySize = binary == nullptr ? 0 : out.size;
    return sent && ParseJsonText(buffer.data(), reply);
}

// The device's file-manager instance, fetched once per device; 0 when the device gives none.
uint32_t GetObjectID(Line& line, FileObjects& objects) {
    const int deviceID = line.DeviceID();
    {
        // The lock covers only the lookup and is free while the device is asked, so a slow device
        // does not hold up calls to others. Two calls at the same time may both ask; the answer
        // stored last stays.
        std::lock_guard<std::mutex> lock(objects.mutex);
        // A stored 0 does not count as known, so a device that gave no instance is asked again at
        // the next request.
        if (auto known = objects.ids.find(deviceID); known != objects.ids.end() && known->second != 0) {
            return known->second;
        }
    }
    Json::Value request(Json::objectValue);
    request["method"] = "FileManager.factory.instance";
    request["params"] = Json::Value();
    Json::Value reply;
    uint32_t object = 0;
    if (Send(line, request, reply)) {
        const Json::Value& result = JsonMember(reply, "result");
        object = result.isNull() ? 0 : JsonUnsigned(result);
    }
    std::lock_guard<std::mutex> lock(objects.mutex);
    objects.ids[deviceID] = object;
    return object;
}

// May first send a request of its own to learn the object ID. It takes the cache's mutex on the
// way, so it must not be called with that mutex held.
Json::Value Request(Line& line, FileObjects& objects, const char* method) {
    Json::Value request(Json::objectValue);
    request["method"] = method;
    request["object"] = static_cast<Json::UInt>(GetObjectID(line, objects));
    return request;
}

Fetched FetchWhole(Line& line, FileObjects& objects, const std::string& remotePath,
                   const std::string& localPath) {
    Json::Value request = Request(line, objects, "FileManager.downloadFile");
    request["params"]["fileName"] = remotePath;
    std::vector<uint8_t> buffer(CRemoteFileManager::kWholeDownloadBytes, 0);
    // Goes in as the size of the buffer and comes back as the number of bytes that arrived. A file
    // longer than kWholeDownloadBytes does not fit in one answer and needs FetchPieces.
    int received = CRemoteFileManager::kWholeDownloadBytes;
    Json::Value reply;
    if (!SendWithData(line, request, nullptr, 0, buffer.data(), received, reply)) {
        return nullptr;
    }
    const Json::Value& result = JsonMember(reply, "result");
    // Only a JSON true is a success; a missing result or one of another type ends the download.
    if (!result.isBool() || !result.asBool()) {
        return nullptr;
    }
    const Json::Value& fileLength = JsonMember(JsonMember(reply, "params"), "fileLength");
    const int64_t length = fileLength.isInt() ? fileLength.asInt() : 0;
    // Only the bytes that arrived: a shorter attachment is an incomplete download, not zeros.
    if (length > received) {
        return nullptr;
    }
    // The lower bound matters for a negative length: -5 becomes 0 bytes, where a plain cast would
    // make it a huge count.
    const size_t count =
        static_cast<size_t>(std::clamp<int64_t>(length, 0, CRemoteFileManager::kWholeDownloadBytes));
    // Whole or not at all: a failed write keeps the earlier file of the name.
    auto file = std::make_unique<platform::WholeFile>(localPath);
    if (!file->Open() || !file->Write(buffer.data(), count)) {
        return nullptr;
    }
    // Handed back without Commit, so the caller decides whether the file gets its name:
    // DownloadFile at once, a posted call only if the login held and the answer is still wanted.
    return file;
}

// Learns the length of a remote file by asking for its first byte and reading fileLength from the
// reply. 0 stands for any failure and for an empty file alike, so FetchPieces fetches neither.
int64_t ProbeLength(Line& line, FileObjects& objects, const std::string& remotePath) {
    if (remotePath.empty()) {
        return 0;
    }
    Json::Value request = Request(line, objects, "FileManager.downloadPiece");
    request["params"]["fileName"] = remotePath;
    request["params"]["offset"] = 0;
    request["params"]["needLength"] = 1;
    uint8_t probe[2] = {};
    int size = sizeof(probe);
    Json::Value reply;
    if (!SendWithData(line, request, nullptr, 0, probe, size, reply)) {
        return 0;
    }
    const Json::Value& params = JsonMember(reply, "params");
    // Both members must be there before the reply counts as an answer to a piece request;
    // FetchPieces applies the same test to each piece.
    if (JsonMember(params, "fileLength").isNull() || JsonMember(params, "packetLength").isNull()) {
        return 0;
    }
    return JsonUnsigned(params["fileLength"]);
}

Fetched FetchPieces(Line& line, FileObjects& objects, const std::string& remote, const std::string& local) {
    const int64_t length = ProbeLength(line, objects, remote);
    if (length == 0) {
        return nullptr;
    }
    // The pieces gather under a temporary name; only a whole transfer replaces the earlier file.
    auto file = std::make_unique<platform::WholeFile>(local);
    if (!file->Open()) {
        return nullptr;
    }
    std::vector<uint8_t> buffer(CRemoteFileManager::kPieceBytes, 0);
    int64_t received = 0;
    bool written = true;
    // With a piece size of 1000 and a file of 2500 bytes, the loop asks for 1000, 1000 and 500
    // bytes at offsets 0, 1000 and 2000. It ends early when an exchange fails or a write is
    // refused.
    while (received < length && written) {
        const int64_t need = std::min<int64_t>(length - received, CRemoteFileManager::kPieceBytes);
        Json::Value request = Request(line, objects, "FileManager.downloadPiece");
        request["params"]["fileName"] = remote;
        request["params"]["offset"] = static_cast<Json::Int64>(received);
        request["params"]["needLength"] = static_cast<Json::Int64>(need);
        // The whole buffer for every piece, whatever the last piece's length was.
        int binarySize = CRemoteFileManager::kPieceBytes;
        Json::Value reply;
        if (!SendWithData(line, request, nullptr, 0, buffer.data(), binarySize, reply)) {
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
        written = file->Write(buffer.data(), static_cast<size_t>(piece));
        // Advances by what the device says it sent, not by what was asked, so a short piece is
        // followed by a request for the very next byte. If a piece carries the total past
        // `length`, the comparison below fails and the transfer is dropped.
        received += piece;
    }
    // A transfer that broke off, or a piece the disk refused, leaves the earlier file and no part.
    return received == length && written ? std::move(file) : nullptr;
}

// The upload's code for the page: 200 sent, 410 no file, 400 (+ the device's reason) refused, 411
// broken off.
int UploadOutcome(Line& line, FileObjects& objects, const std::string& localPath, const std::string& folder,
                  const std::string& name) {
    int64_t size = -1;
    const std::vector<uint8_t> bytes = ReadWholeFile(localPath, size);
    // A missing file and an empty one both give 410, before the device is asked anything.
    if (size <= 0) {
        return 410;
    }
    // The type sent to the device comes from the local path, not from the remote name. A local
    // file without an extension is refused here with 400.
    const std::string extension(platform::BareExtensionOf(localPath));
    if (folder.empty() || name.empty() || extension.empty()) {
        return 400;
    }
    Json::Value preUpload(Json::objectValue);
    preUpload["method"] = "FileManager.preUploadFile";
    // Folder and name are joined as they are, so the folder has to bring its own closing
    // separator.
    preUpload["params"]["filePath"] = folder + name;
    preUpload["params"]["fileLength"] = static_cast<Json::UInt64>(size);
    preUpload["params"]["FileType"] = extension;
    Json::Value reply;
    if (!Send(line, preUpload, reply)) {
        return 400;
    }
    const Json::Value& params = JsonMember(reply, "params");
    const Json::Value& proceed = JsonMember(params, "Continue2Upload");
    // A reply without the go-ahead member counts as a refusal without a reason: plain 400.
    if (proceed.isNull()) {
        return 400;
    }
    if (!(proceed.isBool() && proceed.asBool())) {
        const Json::Value& reason = JsonMember(JsonMember(params, "Details"), "Reason");
        // The device's reason is added to 400, so a reason of 3 is reported as 403; without one
        // the code stays 400.
        return 400 + (reason.isNull() ? 0 : JsonSigned(reason, 0));
    }
    // Reached when the file had a length but no byte could be read; this too is reported as 410.
    if (bytes.empty()) {
        return 410;
    }
    // The upload needs the file-manager object, which the question before it does without. Request
    // may therefore cause one more exchange here, the first time a device is used.
    Json::Value upload = Request(line, objects, "FileManager.uploadFile");
    upload["params"]["fileName"] = name;
    upload["params"]["fileLength"] = static_cast<Json::UInt64>(bytes.size());
    upload["params"]["Path"] = folder;
    uint8_t answer[kUploadReplyBytes] = {};
    int answerSize = kUploadReplyBytes;
    Json::Value uploaded;
    const bool sent = SendWithData(line, upload, bytes.data(), static_cast<int>(bytes.size()), answer,
                                   answerSize, uploaded);
    // 411 covers both a transmission that failed and a reply that could not be parsed.
    return sent ? 200 : 411;
}

// Sends one piece and tells whether it went through. An empty piece is turned down before anything
// is sent.
bool SendPiece(Line& line, const Json::Value& request, const uint8_t* data, int length) {
    if (length <= 0) {
        return false;
    }
    // No binary answer is expected, so SendWithData gets no buffer and a size it simply sets to 0.
    int none = 0;
    Json::Value reply;
    if (!SendWithData(line, request, data, length, nullptr, none, reply)) {
        return false;
    }
    // A piece the device refused did not go through.
    const Json::Value& result = JsonMember(reply, "result");
    // Only an explicit false is a refusal; a reply without a boolean result passes.
    return !result.isBool() || result.asBool();
}

// Begin, Uploading and End are the same method and differ in Status. fileLength here is the length
// of this step's data, 0 for Begin and End. No offset is sent, so the pieces have to go out in
// file order.
Json::Value UploadStep(Line& line, FileObjects& objects, const std::string& folder, const std::string& name,
                       int length, const char* status) {
    Json::Value step = Request(line, objects, "FileManager.uploadFile");
    step["params"]["fileName"] = name;
    step["params"]["fileLength"] = length;
    step["params"]["Path"] = folder;
    step["params"]["Status"] = status;
    return step;
}

// 1 success, 0 failure, -reason when the device refused.
int UploadInPieces(Line& line, FileObjects& objects, const std::string& localPath, const std::string& folder,
                   const std::string& name, unsigned int pieceSize,
                   const CRemoteFileManager::ProgressHandler* progress) {
    int64_t size = -1;
    // Binary: the bytes travel unchanged.
    const std::vector<uint8_t> bytes = ReadWholeFile(localPath, size);
    // Only a file that could not be opened ends here. An empty one still goes through the question
    // to the device and is turned down further below.
    if (size < 0) {
        return 0;
    }
    Json::Value preUpload(Json::objectValue);
    preUpload["method"] = "FileManager.preUploadFile";
    preUpload["params"]["fileLength"] = static_cast<Json::Int64>(size);
    preUpload["params"]["filePath"] = folder + name;
    Json::Value reply;
    // The reply buffer keeps room for its terminator.
    if (!Send(line, preUpload, reply, kReplySize)) {
        return 0;
    }
    const Json::Value& params = JsonMember(reply, "params");
    // isMember may only be asked of an object, hence the type test in front of it.
    if (!reply.isObject() || !reply.isMember("result") || JsonMember(params, "Continue2Upload").isNull()) {
        return 0;
    }
    if (!(params["Continue2Upload"].isBool() && params["Continue2Upload"].asBool())) {
        // The sign sets a refusal apart from the other outcomes: reason 5 returns -5. A refusal
        // without a reason, or with reason 0, returns 0 like any other failure.
        const int32_t reason = JsonSigned(JsonMember(JsonMember(params, "Details"), "Reason"), 0);
        return reason != 0 ? -reason : 0;
    }
    // Nothing to send, or no piece size. The latter must not get past this point, because the
    // piece count below divides by it.
    if (size == 0 || bytes.empty() || pieceSize == 0) {
        return 0;
    }
    // The device has to accept Begin before any data goes out; without a reply that parses the
    // upload ends here and no End is sent.
    Json::Value began;
    if (!Send(line, UploadStep(line, objects, folder, name, 0, "Begin"), began)) {
        return 0;
    }
    const size_t total = bytes.size();
    // Rounds up: 2500 bytes in pieces of 1000 make 2 full pieces and 1 for the rest, so 3.
    const int pieces = static_cast<int>(total / pieceSize + (total % pieceSize != 0 ? 1 : 0));
    bool lastSent = false;
    for (int i = 0; i < pieces; ++i) {
        // Widened before the multiplication, so the offset is not worked out in 32 bits on a
        // 64-bit build.
        const size_t from = static_cast<size_t>(i) * pieceSize;
        // Keeps the last piece inside the file: with 2500 bytes and pieces of 1000, the third runs
        // from 2000 to 2500.
        const size_t to = std::min(from + pieceSize, total);
        const int length = static_cast<int>(to - from);
        lastSent = SendPiece(line, UploadStep(line, objects, folder, name, length, "Uploading"),
                             bytes.data() + from, length);
        // Progress is told after each piece: its number counted from 1, or -1 for the piece that
        // failed, which is also the last report.
        if (progress != nullptr && !progress->empty()) {
            (*progress)(lastSent ? i + 1 : -1, pieces, "");
        }
        // Later pieces would land in the wrong place after a gap, so the first failure ends the
        // sending.
        if (!lastSent) {
            break;
        }
    }
    Json::Value ended;
    // Sent after a broken-off transfer as well, so that a begun upload is also ended. Its outcome
    // does not change the result, which depends on the last piece alone.
    Send(line, UploadStep(line, objects, folder, name, 0, "End"), ended);
    return lastSent ? 1 : 0;
}

}  // namespace

CRemoteFileManager::CRemoteFileManager(const ComponentContext* context) : context_(context) {
    // The delegates keep a plain pointer to this object; the destructor disconnects them again.
    Foundation::ConnectHostSignal(
        context_, "PluginInitializedSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteFileManager::OnPluginInitialized));
    Foundation::ConnectHostSignal(context_, "ImplComLoaded",
                                  fastdelegate::FastDelegate0<>(this, &CRemoteFileManager::OnImplComLoaded));
}

CRemoteFileManager::~CRemoteFileManager() {
    // Tells posted uploads that the manager is going: their keep step reads the flag before it
    // fires the page event through this object.
    alive_->store(false);
    Foundation::DisconnectHostSignal(
        context_, "PluginInitializedSignal",
        fastdelegate::FastDelegate0<>(this, &CRemoteFileManager::OnPluginInitialized));
    Foundation::DisconnectHostSignal(
        context_, "ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CRemoteFileManager::OnImplComLoaded));
}

void CRemoteFileManager::OnPluginInitialized() {
    deviceMgrSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(context_, "");
    // For customers on another protocol the set's slots are left untouched. deviceMgrSet_ is
    // fetched before this test, so it is filled in either case.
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
    set->DownloadFileLater.bind(this, &CRemoteFileManager::DownloadFileLater);
    set->UploadFileLater.bind(this, &CRemoteFileManager::UploadFileLater);
    set->DownloadPieceLater.bind(this, &CRemoteFileManager::DownloadPieceLater);
    set->SubcontractUploadFileLater.bind(this, &CRemoteFileManager::SubcontractUploadFileLater);
}

void CRemoteFileManager::OnImplComLoaded() {
    // Only the "Later" methods need this one; without it LoginOf answers 0 and they decline.
    deviceMgr_ = Foundation::QueryInterfaceSetOf<CRemoteDeviceMgr>(context_, "Protocol2");
}

// Blocks the caller for the whole exchange. The file appears under its final name only through the
// Commit at the end, so false leaves an earlier file of that name in place.
bool CRemoteFileManager::DownloadFile(int deviceID, const char* remotePath, const char* localPath) {
    Partsdeck::SetDeviceLine line(deviceMgrSet_.get(), deviceID);
    Fetched file = FetchWhole(line, *objects_, Text(remotePath), Text(localPath));
    return file && file->Commit();
}

// Like DownloadFile, but with one exchange per piece, so the file may be longer than a single
// answer can hold.
bool CRemoteFileManager::DownloadPiece(int deviceID, const char* remotePath, const char* localPath) {
    Partsdeck::SetDeviceLine line(deviceMgrSet_.get(), deviceID);
    Fetched file = FetchPieces(line, *objects_, Text(remotePath), Text(localPath));
    return file && file->Commit();
}

// Used by UploadFile and UploadFileLater. Uploads in pieces do not fire this event; their result
// goes back through the return value or the answer.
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
    Partsdeck::SetDeviceLine line(deviceMgrSet_.get(), deviceID);
    const int code = UploadOutcome(line, *objects_, Text(localPath), Text(remoteFolder), Text(remoteName));
    // The event goes out before the method returns, for failures as well as for success.
    ReportUpload(code == 200, code);
    return code == 200;
}

// Runs all pieces inside the call, and the progress handler is called between them on the same
// thread. The result is that of UploadInPieces: 1, 0, or the negated reason of a refusal.
int CRemoteFileManager::SubcontractUploadFile(int deviceID, const char* localPath, const char* remoteFolder,
                                              const char* remoteName, unsigned int pieceSize,
                                              const ProgressHandler* progress) {
    Partsdeck::SetDeviceLine line(deviceMgrSet_.get(), deviceID);
    return UploadInPieces(line, *objects_, Text(localPath), Text(remoteFolder), Text(remoteName), pieceSize,
                          progress);
}

// --- later ---

int32_t CRemoteFileManager::LoginOf(int deviceID) const {
    // 0 stands for a missing device manager, an unknown device and one without a login alike;
    // callers take it as a reason not to post.
    DeviceRecord* device = deviceMgr_ ? deviceMgr_->FindDevice(deviceID) : nullptr;
    return device != nullptr ? device->loginHandle.load() : 0;
}

// Takes over the call in either case: it is released here when there is no device manager, and
// otherwise handed to PostDeviceCall. The caller must not use it afterwards.
bool CRemoteFileManager::PostLater(int deviceID, Partsdeck::IDeviceCall* call) {
    if (!deviceMgr_) {
        call->Release();
        return false;
    }
    return deviceMgr_->PostDeviceCall(deviceID, call);
}

namespace {

// A download on the worker of the login it was asked on; its file is named here only when the login
// held and somebody still waits. What is not named goes with its temporary.
using FetchFn = Fetched (*)(Line&, FileObjects&, const std::string&, const std::string&);
Partsdeck::IDeviceCall* MakeFetchCall(int32_t login, std::shared_ptr<FileObjects> objects, FetchFn fetch,
                                      std::string remote, std::string local, const Partsdeck::LaterAnswer& answer) {
    // Captures no manager, only the shared cache and copies of the texts, so it can run after the
    // manager has gone.
    auto run = [login, objects = std::move(objects), fetch, remote = std::move(remote),
                local = std::move(local)](Line& line) -> Fetched {
        // A login that ended or changed before the call runs is asked nothing.
        return line.LoginHandle() == login ? fetch(line, *objects, remote, local) : nullptr;
    };
    auto keep = [to = answer](Fetched& file, bool loginHeld) {
        // With nobody waiting, the file is dropped without a Commit and an earlier file of that
        // name stays.
        if (!to.Wanted()) {
            return true;
        }
        // An ended login has its own answer code, so the caller can tell it from a download that
        // failed, which answers 0.
        if (!loginHeld) {
            to.done(Partsdeck::IRemoteFileManagerSet::kLoginEnded, nullptr);
            return true;
        }
        to.done(file && file->Commit() ? 1 : 0, nullptr);
        return true;
    };
    // `keep` returns true on each path and an unnamed file cleans up after itself, so the last
    // step has nothing to do.
    return MakeDeviceStart(std::move(run), std::move(keep), [](Fetched&) {});
}

}  // namespace

bool CRemoteFileManager::DownloadFileLater(int deviceID, const char* remotePath, const char* localPath,
                                           const Partsdeck::LaterAnswer* answer) {
    // The login is noted at the time of asking; the posted call does nothing if the line has
    // another one by then. When this check returns false, the answer is not called.
    const int32_t login = LoginOf(deviceID);
    if (login == 0 || answer == nullptr) {
        return false;
    }
    return PostLater(deviceID,
                     MakeFetchCall(login, objects_, &FetchWhole, Text(remotePath), Text(localPath), *answer));
}

bool CRemoteFileManager::DownloadPieceLater(int deviceID, const char* remotePath, const char* localPath,
                                            const Partsdeck::LaterAnswer* answer) {
    const int32_t login = LoginOf(deviceID);
    if (login == 0 || answer == nullptr) {
        return false;
    }
    // Differs from DownloadFileLater only in the fetch function: the file comes in pieces, and
    // login check, Commit and answer work the same.
    return PostLater(deviceID,
                     MakeFetchCall(login, objects_, &FetchPieces, Text(remotePath), Text(localPath), *answer));
}

bool CRemoteFileManager::UploadFileLater(int deviceID, const char* localPath, const char* remoteFolder,
                                         const char* remoteName, const Partsdeck::LaterAnswer* answer) {
    const int32_t login = LoginOf(deviceID);
    if (login == 0 || answer == nullptr) {
        return false;
    }
    // The paths are copied into the call because the caller's pointers need not be valid when it
    // runs. The manager itself is not captured here.
    auto run = [login, objects = objects_, local = Text(localPath), folder = Text(remoteFolder),
                name = Text(remoteName)](Line& line) {
        // A changed login counts as broken off, with the same 411 as a failed transfer, and the
        // device is asked nothing.
        return line.LoginHandle() == login ? UploadOutcome(line, *objects, local, folder, name) : 411;
    };
    auto keep = [this, alive = alive_, to = *answer](int code, bool loginHeld) {
        // An upload whose login ended meanwhile counts as broken off.
        const int told = loginHeld ? code : 411;
        // The page event and the answer do not depend on each other: the event is fired even if
        // nobody waits any more, and the answer is given even if the manager has gone.
        if (alive->load()) {
            ReportUpload(told == 200, told);
        }
        if (to.Wanted()) {
            to.done(told == 200 ? 1 : 0, nullptr);
        }
        return true;
    };
    // The result is a plain number, so there is nothing to undo if it is not kept.
    return PostLater(deviceID, MakeDeviceStart(std::move(run), std::move(keep), [](int) {}));
}

bool CRemoteFileManager::SubcontractUploadFileLater(int deviceID, const char* localPath,
                                                    const char* remoteFolder, const char* remoteName,
                                                    unsigned int pieceSize,
                                                    const Partsdeck::LaterAnswer* answer) {
    const int32_t login = LoginOf(deviceID);
    if (login == 0 || answer == nullptr) {
        return false;
    }
    auto run = [login, objects = objects_, local = Text(localPath), folder = Text(remoteFolder),
                name = Text(remoteName), pieceSize](Line& line) {
        // The null stands for the progress handler: a posted upload reports only its final result.
        return line.LoginHandle() == login
                   ? UploadInPieces(line, *objects, local, folder, name, pieceSize, nullptr)
                   : 0;
    };
    // Needs no alive flag, since it does not touch the manager. A refusal passes through
    // unchanged, so reason 5 reaches the caller as -5, while an ended login turns any result into
    // 0.
    auto keep = [to = *answer](int result, bool loginHeld) {
        if (to.Wanted()) {
            to.done(loginHeld ? result : 0, nullptr);
        }
        return true;
    };
    return PostLater(deviceID, MakeDeviceStart(std::move(run), std::move(keep), [](int) {}));
}

}  // namespace Devlink
