// Fuzz target: what the device SDK hands back to the device managers: the logins' device records and
// codes, the user-rights block, configuration reads, replies with binary parts and the lengths the
// SDK reports for them, notifications on a subscription, the record calendar and record listings
// (read back by playback as the page would hand them on), playback progress, self-registering
// devices' reports, connection reports, and what live streams, serial channels and downloads bring. The input
// is sections split at the line "\n--\n", one per family of answers in the order of `Section`; within a
// section the answers are read in order, as 4-byte little-endian numbers, single bytes and texts ended by a
// zero byte, and a section that runs out answers zeros. The scripted SDK itself keeps to the sizes it is
// given; every length it reports may lie.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "device/CDeviceDectorMgr.h"
#include "device/CRealtimeStreamMgr.h"
#include "device/CRemoteComSerialMgr.h"
#include "device/CRemoteDeviceMgr.h"
#include "device/CRemoteFileDownloadMgr.h"
#include "device/CRemoteInfoQueryingMgr.h"
#include "device/CRemoteRecordStreamMgr.h"
#include "device/CreateSvrObject.h"
#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/JsonText.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceDetectorSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IRealtimeStreamMgrSet.h"
#include "interfaces/IRemoteComSerialMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileDownloadMgrSet.h"
#include "interfaces/IRemoteFileStreamMgrSet.h"
#include "interfaces/IRemoteInfoQueryingSet.h"
#include "platform/ComponentThread.h"
#include "platform/RunFolder.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace {

using namespace WirelinkApi;

// A trap ends the process in any build, also where assert is compiled out, and the fuzzer then
// keeps the input that led to it.
void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// Reads every byte, so that the address checker sees a length that reaches too far.
void Touch(const void* data, size_t length) {
    // The volatile sum keeps the compiler from dropping the reads as unused. A length of 0 reads
    // nothing, so a null pointer is accepted along with it.
    volatile unsigned sum = 0;
    for (size_t i = 0; i < length; ++i) {
        sum = sum + static_cast<const uint8_t*>(data)[i];
    }
}

// The values are indexes into ScriptedSdk::sections and also the order of the sections in the
// input. Reordering them changes what stored inputs mean, and kSectionCount has to stay last,
// since it sizes the list.
enum Section : size_t {
    kLogins,
    kRights,
    kConfig,
    kTransmit,
    kNotifications,
    kRecords,
    kPlayback,
    kListen,
    kConnection,
    kStreams,
    kSectionCount
};

// One section's answers, in order; zeros once it runs out.
class Answers {
  public:
    // An empty section: Done is true at once, and each read gives zeros or an empty text.
    Answers() = default;
    Answers(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Reads go on succeeding after the end, with zeros, so loops that run for as long as there is
    // input must ask this or they would not stop.
    bool Done() const { return at_ >= size_; }
    // Copies what is left and pads with zeros. As at_ never passes size_, the subtraction cannot
    // wrap. With two bytes 05 01 left, Int gives 0x0105 = 261.
    void Fill(void* out, size_t length) {
        const size_t taken = std::min(length, size_ - at_);
        // An empty section has a null data_, which must not be handed to memcpy even for no bytes.
        if (taken > 0) {
            std::memcpy(out, data_ + at_, taken);
        }
        std::memset(static_cast<uint8_t*>(out) + taken, 0, length - taken);
        at_ += taken;
    }
    int32_t Int() {
        uint8_t bytes[4];
        Fill(bytes, sizeof(bytes));
        // The highest byte is widened to unsigned before the shift, because shifting a value of
        // 128 or more into the sign bit of an int would be signed overflow. Four bytes FF give -1,
        // so negative handles and lengths can come up.
        return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                    static_cast<uint32_t>(bytes[3]) << 24);
    }
    uint8_t Byte() {
        uint8_t byte = 0;
        Fill(&byte, 1);
        return byte;
    }
    // The zero byte is consumed but not returned: from "ab", zero, "c" the first call gives "ab"
    // and the second "c". A text may also be ended by the section itself.
    std::string Text() {
        const size_t start = at_;
        while (at_ < size_ && data_[at_] != 0) {
            ++at_;
        }
        std::string text(reinterpret_cast<const char*>(data_) + start, at_ - start);
        // Steps over the zero byte, or stays at the end when the section ran out without one; this
        // keeps at_ within size_ for Fill.
        at_ = std::min(at_ + 1, size_);
        return text;
    }

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;
};

// Cuts the input into exactly kSectionCount sections. "AB\n--\nCD" gives kLogins "AB" and kRights
// "CD", and leaves the others empty. The sections point into the fuzzer's buffer, so they must not
// be used after the input's run.
std::vector<Answers> SectionsOf(const uint8_t* data, size_t size) {
    static const char kMark[] = "\n--\n";
    // Less the string's terminating zero, which is not part of the mark: 4 bytes.
    constexpr size_t kMarkLength = sizeof(kMark) - 1;
    std::vector<Answers> sections;
    size_t start = 0;
    // Stops one short of the full number, so that the last section takes all the rest, further
    // marks included.
    while (sections.size() + 1 < kSectionCount) {
        const uint8_t* found = std::search(data + start, data + size, kMark, kMark + kMarkLength);
        if (found == data + size) {
            break;
        }
        sections.emplace_back(data + start, static_cast<size_t>(found - data) - start);
        start = static_cast<size_t>(found - data) + kMarkLength;
    }
    sections.emplace_back(data + start, size - start);
    // Sections the input did not reach become empty ones, so Script can index any section without
    // a check.
    sections.resize(kSectionCount);
    return sections;
}

// The name's bytes as the device fills a fixed field: as many as fit, terminated only when room is left.
void FillName(char* field, size_t size, const std::string& name) {
    // Clears the whole field first, so that a shorter name is followed by zeros. A name of exactly
    // the field's size is left without a terminator, which the managers have to cope with.
    std::memset(field, 0, size);
    std::memcpy(field, name.data(), std::min(size, name.size()));
}

// The SDK as the device managers reach it by name, answering from the input.
struct ScriptedSdk {
    // Must hold kSectionCount entries before the first SDK call, because Of indexes it unchecked.
    std::vector<Answers> sections;
    int32_t lastError = 0;
    // The callbacks below are null until the managers register them. The drivers test them before
    // each call, since an answer that makes a login or request fail may mean that nothing was
    // registered.
    SubscriptionCallback subscription = nullptr;
    void* subscriptionUser = nullptr;
    ListenCallback listen = nullptr;
    void* listenUser = nullptr;
    ConnectionCallback connection = nullptr;
    RealDataCallback live = nullptr;
    void* liveUser = nullptr;
    SerialCallback serial = nullptr;
    void* serialUser = nullptr;
    MultiFileCallback multiFile = nullptr;
    void* multiFileUser = nullptr;

    Answers& Of(Section section) { return sections[section]; }
};

// The SDK functions are plain functions with no context argument, so they find the current input's
// script through this pointer. It is set before the managers are created and cleared once the
// device workers are idle.
ScriptedSdk* gSdk = nullptr;

Answers& Script(Section section) {
    return gSdk->Of(section);
}

namespace Sdk {

int32_t GetLastError() {
    return gSdk->lastError;
}
void SetNetworkParam(const NetworkParam*) {}
void SetAutoReconnect(ConnectionCallback callback, void*) {
    gSdk->connection = callback;
}
// Setting a mode succeeds whatever it is; just the value pointer is checked, and no input is
// consumed.
int32_t SetDeviceMode(int32_t, int32_t, const void* value) {
    Check(value != nullptr);
    return 1;
}
// Reads no answers, like the other calls that close something. They therefore neither shift the
// answers that follow nor touch the sections when they run on a worker thread.
int32_t Logout(int32_t) {
    return 1;
}

// The common answer of the three login calls, read in the order handle, device record, error code.
// The three are independent, so a good handle may come with an error code and a failed login with
// a filled record.
int32_t LoginAnswer(DeviceInfo* info, int32_t* error) {
    Answers& answers = Script(kLogins);
    const int32_t handle = answers.Int();
    // Raw bytes go over the whole structure, so counts and types in it can take any value and
    // texts need not be terminated.
    answers.Fill(info, sizeof(*info));
    *error = answers.Int();
    return handle;
}
int32_t LoginWithHighLevelSecurity(const LoginSecurityIn* in, LoginSecurityOut* out) {
    // The SDK takes the size members as set by the caller, so a manager that forgets to fill them
    // in is caught here.
    Check(in != nullptr && out != nullptr && in->size == sizeof(*in) && out->size == sizeof(*out));
    // The address and user name must end within their fixed fields, also when a long one had to be
    // cut.
    Check(std::memchr(in->ip, 0, sizeof(in->ip)) != nullptr && std::memchr(in->user, 0, sizeof(in->user)));
    return LoginAnswer(&out->deviceInfo, &out->error);
}
int32_t LoginEx2(const char* ip, int32_t, const char* user, const char* password, int32_t,
                 const char* registration, DeviceInfo* info, int32_t* error) {
    Check(ip != nullptr && user != nullptr && password != nullptr && registration != nullptr);
    // Reading up to the terminator brings the address checker in on the registration text, which
    // comes from a device's own report.
    Touch(registration, std::strlen(registration));
    return LoginAnswer(info, error);
}
int32_t LoginEx(const char* ip, int32_t, const char* user, const char* password, int32_t, void*,
                DeviceInfo* info, int32_t* error) {
    Check(ip != nullptr && user != nullptr && password != nullptr);
    return LoginAnswer(info, error);
}

// The rights block: the count the device claims, the rights it lists (ID and name), the user count
// it claims and the users it lists (name, the right count it claims, the right IDs it lists).
int32_t QueryUserInfoNew(int32_t, UserRightsBlock* block, void*, int32_t) {
    Check(block != nullptr && block->size == sizeof(*block));
    Answers& answers = Script(kRights);
    // The claimed count is read apart from the number of rights really written. A claim of 1000
    // with two rights listed tests that the manager bounds its loop by the array and not by the
    // claim.
    block->rightCount = answers.Int();
    // The byte may be up to 255; the limit keeps the script's own writes within the block. The
    // users and the rights of each user are limited in the same way.
    const int rights = std::min<int>(answers.Byte(), kMaxRights);
    for (int i = 0; i < rights; ++i) {
        block->rights[i].id = answers.Int();
        FillName(block->rights[i].name, sizeof(block->rights[i].name), answers.Text());
    }
    block->userCount = answers.Int();
    const int users = std::min<int>(answers.Byte(), kMaxUsers);
    for (int u = 0; u < users; ++u) {
        UserRecord& user = block->users[u];
        FillName(user.name, sizeof(user.name), answers.Text());
        user.rightCount = answers.Int();
        const int held = std::min<int>(answers.Byte(), kMaxRightsPerUser);
        for (int i = 0; i < held; ++i) {
            user.rightIds[i] = answers.Int();
        }
    }
    return 1;
}

int32_t GetDevConfig(int32_t, int32_t, int32_t, void* buffer, int32_t size, int32_t* returned, int32_t) {
    // A null buffer passes only with size 0.
    Check(returned != nullptr && size >= 0 && (size == 0 || buffer != nullptr));
    Answers& answers = Script(kConfig);
    const int32_t ok = answers.Int();
    *returned = answers.Int();
    // Fills exactly the size the caller gave, whatever was just reported as returned. The reported
    // length may be negative or larger than the buffer, and the call may also fail with the buffer
    // filled.
    answers.Fill(buffer, static_cast<size_t>(size));
    return ok;
}

// A reply text and binary part, and the lengths the SDK reports for them.
int32_t TransmitInfoForWebEx(int32_t, const TransmitExIn* in, TransmitExOut* out, int32_t) {
    Check(in != nullptr && out != nullptr && in->request != nullptr && in->attachmentLength >= 0);
    // The stated length must match the text without its terminator, or the SDK would cut the
    // request or read beyond it.
    Check(static_cast<size_t>(in->requestLength) == std::strlen(in->request));
    Touch(in->attachment, static_cast<size_t>(in->attachmentLength));
    Check(out->bufferSize >= 0 && (out->bufferSize == 0 || out->buffer != nullptr));
    Answers& answers = Script(kTransmit);
    const int32_t ok = answers.Int();
    const std::string sent = answers.Text();
    // Copies at most the buffer's size and adds no terminator, so the manager cannot count on
    // finding one in a reply that fills the buffer.
    std::memcpy(out->buffer, sent.data(), std::min(sent.size(), static_cast<size_t>(out->bufferSize)));
    // Both lengths come straight from the input and bear no relation to the bytes copied. They may
    // be negative, exceed the buffer singly, or overflow when added.
    out->textLength = answers.Int();
    out->attachmentLength = answers.Int();
    return ok;
}

// Notifications: a handle (the attach's own or another), a text and the attachment behind it.
void Notify(Answers& answers, int count) {
    // Ends at the count, at the end of the section or when no callback is registered, whichever
    // comes first.
    for (int i = 0; i < count && !answers.Done() && gSdk->subscription != nullptr; ++i) {
        const int32_t handle = answers.Int();
        const std::string text = answers.Text();
        // The attachment lies directly behind the text in one block, with no zero between them.
        // "ab" and "xyz" make "abxyz" with the lengths 2 and 3, so a manager that needs a
        // terminated text has to make it itself.
        const std::string data = text + answers.Text();
        const Notification notification{data.data(), 0, static_cast<int32_t>(text.size()),
                                        static_cast<int32_t>(data.size() - text.size())};
        // The notification points into strings of this round, so a manager that wants the data
        // after the callback returns must copy it.
        gSdk->subscription(handle, &notification, gSdk->subscriptionUser);
    }
}
int32_t AttachTransmitInfo(int32_t, const AttachIn* in, AttachOut* out, int32_t) {
    Check(in != nullptr && out != nullptr && in->request != nullptr && in->callback != nullptr);
    Check(out->replySize >= 0 && (out->replySize == 0 || out->reply != nullptr));
    // Has to be stored before Notify runs below, as that calls through these two members.
    gSdk->subscription = in->callback;
    gSdk->subscriptionUser = in->user;
    Answers& answers = Script(kNotifications);
    const int32_t handle = answers.Int();
    const std::string reply = answers.Text();
    // A reply longer than the buffer is cut to leave room for its terminator: with a replySize of
    // 4, "abcdef" becomes "abc".
    if (out->replySize > 0) {
        const size_t length = std::min(reply.size(), static_cast<size_t>(out->replySize) - 1);
        std::memcpy(out->reply, reply.data(), length);
        out->reply[length] = '\0';
    }
    // Notifications may come before the attach returns.
    Notify(answers, answers.Byte() % 4);
    return handle;
}
int32_t DetachTransmitInfo(int32_t, const DetachIn* in, DetachOut* out, int32_t) {
    Check(in != nullptr && out != nullptr && in->request != nullptr);
    return 1;
}

int32_t QueryRecordStatus(int32_t, int32_t, int32_t, const RecordTime* month, const char* card,
                          uint8_t* status, int32_t) {
    Check(month != nullptr && card != nullptr && status != nullptr);
    Answers& answers = Script(kRecords);
    const int32_t ok = answers.Int();
    // Writes 32 bytes, so the manager's buffer must hold at least that many. They may take any
    // value, while the calendar the manager makes of them is checked to consist of "0" and "1".
    answers.Fill(status, 32);
    return ok;
}
// The records the device lists, as many as the buffer holds, and the count it claims.
int32_t QuickQueryRecordFile(int32_t, int32_t, int32_t, const RecordTime* start, const RecordTime* end,
                             const char* card, RecordFileInfo* buffer, int32_t bufferSize, int32_t* count,
                             int32_t, int32_t) {
    Check(start != nullptr && end != nullptr && card != nullptr && count != nullptr && bufferSize >= 0);
    Answers& answers = Script(kRecords);
    const int32_t ok = answers.Int();
    *count = answers.Int();
    // Only whole records fit, so a remainder of the buffer stays unused. The number listed is held
    // to this room, while the count claimed to the manager above is not.
    const size_t room = static_cast<size_t>(bufferSize) / sizeof(RecordFileInfo);
    const size_t listed = std::min<size_t>(answers.Byte(), room);
    for (size_t i = 0; i < listed; ++i) {
        answers.Fill(&buffer[i], sizeof(RecordFileInfo));
    }
    return ok;
}

// A play handle, then progress reports and data blocks, given while the call runs.
int32_t Play(PlaybackPosCallback position, void* positionUser, PlaybackDataCallback data, void* dataUser) {
    // The callbacks run before this call returns, so the manager gets reports for a handle it has
    // not been told yet and must not wait here for the call to end.
    Answers& answers = Script(kPlayback);
    const int32_t handle = answers.Int();
    const int events = answers.Byte() % 8;
    for (int i = 0; i < events && !answers.Done(); ++i) {
        // An even byte gives a progress report, an odd one a data block. The numbers of a report
        // are unrelated, so received may exceed total, and total may be 0 or negative.
        if (answers.Byte() % 2 == 0) {
            const int32_t total = answers.Int();
            const int32_t received = answers.Int();
            position(handle, total, received, positionUser);
        } else {
            const int32_t type = answers.Int();
            const std::string block = answers.Text();
            // The block is gone after the round, so the receiver has to use or copy it during the
            // call.
            data(handle, type, reinterpret_cast<const uint8_t*>(block.data()),
                 static_cast<int32_t>(block.size()), dataUser);
        }
    }
    return handle;
}
int32_t PlayBackByTimeEx(int32_t, int32_t, const RecordTime* start, const RecordTime* end, intptr_t,
                         PlaybackPosCallback position, void* positionUser, PlaybackDataCallback data,
                         void* dataUser) {
    Check(start != nullptr && end != nullptr && position != nullptr && data != nullptr);
    return Play(position, positionUser, data, dataUser);
}
int32_t PlayBackByTimeEx2(int32_t, int32_t, const PlayBackByTimeIn* in, PlayBackByTimeOut* out) {
    Check(in != nullptr && out != nullptr && in->posCallback != nullptr && in->dataCallback != nullptr);
    return Play(in->posCallback, in->posUser, in->dataCallback, in->dataUser);
}
int32_t PlayBackByRecordFileEx(int32_t, const RecordFileInfo* record, intptr_t, PlaybackPosCallback position,
                               void* positionUser, PlaybackDataCallback data, void* dataUser) {
    // The path reaches the manager as text from the page, so it must have been cut to end within
    // the field.
    Check(record != nullptr && std::memchr(record->filePath, 0, sizeof(record->filePath)) != nullptr);
    return Play(position, positionUser, data, dataUser);
}
int32_t SeekPlayBack(int32_t, uint32_t, uint32_t) {
    return 1;
}
int32_t StopPlayBack(int32_t) {
    return 1;
}

int32_t ListenServer(const char* ip, int32_t, int32_t, ListenCallback callback, void* user) {
    Check(ip != nullptr && callback != nullptr);
    // Just keeps the callback; the reports themselves come from the loop in
    // LLVMFuzzerTestOneInput. The first number of this section is the listening handle, and the
    // reports start behind it.
    gSdk->listen = callback;
    gSdk->listenUser = user;
    return Script(kListen).Int();
}
int32_t StopListen(int32_t) {
    return 1;
}

int32_t RealPlayEx(int32_t, int32_t, intptr_t, int32_t) {
    return Script(kStreams).Int();
}
int32_t SetRealDataCallBack(int32_t, RealDataCallback callback, void* user) {
    gSdk->live = callback;
    gSdk->liveUser = user;
    return 1;
}
int32_t StopRealPlay(int32_t) {
    // Without a callback DriveStreams delivers no further blocks, just as a stopped stream brings
    // none. DestroyTransComChannel and StopLoadMultiFile do the same for theirs.
    gSdk->live = nullptr;
    return 1;
}
int64_t GetStatiscFlux(int32_t, int32_t) {
    Answers& answers = Script(kStreams);
    // Each half goes through an unsigned 32-bit type, because a negative low half would otherwise
    // spread its sign over the high one. Low FFFFFFFF and high 1 give 0x1FFFFFFFF.
    const uint64_t low = static_cast<uint32_t>(answers.Int());
    const uint64_t high = static_cast<uint32_t>(answers.Int());
    return static_cast<int64_t>(high << 32 | low);
}
int32_t CreateTransComChannel(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, SerialCallback callback,
                              void* user) {
    Check(callback != nullptr);
    gSdk->serial = callback;
    gSdk->serialUser = user;
    return Script(kStreams).Int();
}
int32_t DestroyTransComChannel(int32_t) {
    gSdk->serial = nullptr;
    return 1;
}
int32_t DownLoadMultiFile(int32_t, const MultiFileRequest* request, MultiFileResult* result, int32_t) {
    Check(request != nullptr && result != nullptr && request->count >= 0);
    // The entries are walked up to the stated count, so a count larger than the manager's array
    // shows up as a read past it.
    for (int i = 0; i < request->count; ++i) {
        const MultiFileEntry& entry = request->entries[i];
        Check(std::memchr(entry.remoteName, 0, sizeof(entry.remoteName)) != nullptr &&
              std::memchr(entry.localPath, 0, sizeof(entry.localPath)) != nullptr);
    }
    gSdk->multiFile = request->callback;
    gSdk->multiFileUser = request->user;
    Answers& answers = Script(kStreams);
    // Success and handle are read separately, so a failure can carry a handle and a success a
    // handle of 0.
    const int32_t ok = answers.Int();
    result->handle = answers.Int();
    return ok;
}
int32_t StopLoadMultiFile(int32_t) {
    gSdk->multiFile = nullptr;
    return 1;
}
// A download handle, then progress reports given while the call runs.
int32_t DownloadByRecordFile(int32_t, const RecordFileInfo* record, const char* savePath,
                             DownloadPosCallback callback, void* user) {
    Check(record != nullptr && savePath != nullptr && callback != nullptr);
    Answers& answers = Script(kStreams);
    const int32_t handle = answers.Int();
    for (int reports = answers.Byte() % 4; reports > 0; --reports) {
        // Read in a statement of its own, since C++ leaves the order of evaluating arguments open;
        // two reads within one call could swap with another compiler and change the meaning of an
        // input.
        const int32_t total = answers.Int();
        callback(handle, total, answers.Int(), user);
    }
    return handle;
}
int32_t DownloadByTime(int32_t, int32_t, int32_t, const RecordTime* start, const RecordTime* end,
                       const char* savePath, TimeDownloadPosCallback callback, void* user) {
    Check(start != nullptr && end != nullptr && savePath != nullptr && callback != nullptr);
    Answers& answers = Script(kStreams);
    const int32_t handle = answers.Int();
    for (int reports = answers.Byte() % 4; reports > 0; --reports) {
        const int32_t total = answers.Int();
        const int32_t done = answers.Int();
        RecordFileInfo record;
        // The record is raw input, so its path may be unterminated and its times no real dates.
        answers.Fill(&record, sizeof(record));
        callback(handle, total, done, answers.Int(), record, user);
    }
    return handle;
}
int32_t StopDownload(int32_t) {
    return 1;
}

}  // namespace Sdk

// The static_cast to the API's function type makes the compiler reject an entry whose signature
// differs; the reinterpret_cast to void* after it would hide the difference until the call.
#define SDK_ENTRY(Name) \
    { "WIRELINK_" #Name, reinterpret_cast<void*>(static_cast<Fn::Name>(&Sdk::Name)) }

// Takes the place of the host's function lookup, so that the managers reach the functions of Sdk
// by their exported names.
struct Resolver {
    void* Resolve(const char* module, const char* name) {
        static const std::map<std::string, void*> kEntries = {
            SDK_ENTRY(GetLastError),
            SDK_ENTRY(SetNetworkParam),
            SDK_ENTRY(SetAutoReconnect),
            SDK_ENTRY(SetDeviceMode),
            SDK_ENTRY(Logout),
            SDK_ENTRY(LoginWithHighLevelSecurity),
            SDK_ENTRY(LoginEx2),
            SDK_ENTRY(LoginEx),
            SDK_ENTRY(QueryUserInfoNew),
            SDK_ENTRY(GetDevConfig),
            SDK_ENTRY(TransmitInfoForWebEx),
            SDK_ENTRY(AttachTransmitInfo),
            SDK_ENTRY(DetachTransmitInfo),
            SDK_ENTRY(QueryRecordStatus),
            SDK_ENTRY(QuickQueryRecordFile),
            SDK_ENTRY(PlayBackByTimeEx),
            SDK_ENTRY(PlayBackByTimeEx2),
            SDK_ENTRY(PlayBackByRecordFileEx),
            SDK_ENTRY(SeekPlayBack),
            SDK_ENTRY(StopPlayBack),
            SDK_ENTRY(ListenServer),
            SDK_ENTRY(StopListen),
            SDK_ENTRY(RealPlayEx),
            SDK_ENTRY(SetRealDataCallBack),
            SDK_ENTRY(StopRealPlay),
            SDK_ENTRY(GetStatiscFlux),
            SDK_ENTRY(CreateTransComChannel),
            SDK_ENTRY(DestroyTransComChannel),
            SDK_ENTRY(DownLoadMultiFile),
            SDK_ENTRY(StopLoadMultiFile),
            SDK_ENTRY(DownloadByRecordFile),
            SDK_ENTRY(DownloadByTime),
            SDK_ENTRY(StopDownload),
        };
        Check(module != nullptr && std::strcmp(module, "Sdkshelf/Wirelink") == 0);
        // A name not in the list resolves to null. A manager that needs a further SDK function
        // gets it here just after an SDK_ENTRY has been added for it.
        const auto found = kEntries.find(name);
        return found == kEntries.end() ? nullptr : found->second;
    }
};

// What the page and the media component hand the managers, checked as they receive it.
struct Receivers {
    void OnListen(int, const char* ip, int, int connected) {
        Check(ip != nullptr && (connected == 0 || connected == 1));
        Touch(ip, std::strlen(ip));
    }
    void OnNotification(const char* text, const char* attachment, int length) {
        // Besides the usual checks this holds the attachment to lie at or behind the text, which
        // lets the distance between the two serve as the text's length below.
        Check(text != nullptr && attachment != nullptr && length >= 0 && attachment >= text);
        Touch(text, static_cast<size_t>(attachment - text));
        Touch(attachment, static_cast<size_t>(length));
    }
    // Takes the block by reading all of it and answers true each time, so playback is not tried
    // with a receiver that refuses data.
    bool OnData(int, int, unsigned char* data, int length) {
        Check(length >= 0 && (length == 0 || data != nullptr));
        Touch(data, static_cast<size_t>(length));
        return true;
    }
    // Progress numbers are passed on from the device and may be anything, so there is nothing to
    // hold them to.
    void OnPosition(int, int, int) {}
    void OnConnection(unsigned int) {}
    void OnLive(int, int, unsigned char* data, int length) {
        Check(length >= 0 && (length == 0 || data != nullptr));
        Touch(data, static_cast<size_t>(length));
    }
    // The text a serial channel hands the page: JSON naming the block's length.
    int OnSerial(int, const char* text) {
        Json::Value value;
        // ParseJson must accept the text whatever bytes the channel brought, and "buffersize" must
        // be an integer for the page to use it.
        Check(text != nullptr && Foundation::ParseJson(text, value) && value["buffersize"].isInt());
        return 0;
    }
    int OnPicture(int, const Partsdeck::PictureProgress* progress) {
        Check(progress != nullptr);
        return 0;
    }
    void OnProgress(int, int) {}
    int LastLogin() { return lastLogin; }
    // Stays 0 until the driver sets it to the first device's ID, shortly before the stream sets
    // are used.
    int lastLogin = 0;
    const char* Protocol() { return "Protocol2"; }
};

// Reads a text the managers answer: terminated, and JSON where it is not empty.
Json::Value ParsedAnswer(const char* text) {
    // An empty text is a valid answer and gives a null value, so callers have to test the type
    // before they look for members.
    Check(text != nullptr);
    Json::Value value;
    Check(*text == '\0' || Foundation::ParseJson(text, value));
    return value;
}

// Plays each listed record in two forms and then the listing as a whole by time. The listing was
// made from the device's raw records, so odd dates and numbers travel through the managers twice:
// out as JSON and back in as a request.
void PlayListedRecords(Partsdeck::IRemoteFileStreamMgrSet& playback, int deviceID, const Json::Value& listing,
                       Receivers& receivers) {
    const Partsdeck::IRemoteFileStreamMgrSet::DataHandler data(&receivers, &Receivers::OnData);
    const Partsdeck::IRemoteFileStreamMgrSet::PositionHandler position(&receivers, &Receivers::OnPosition);
    int error = 0;
    for (const Json::Value& info : listing["infos"]) {
        const std::string text = Foundation::WriteFastJson(info);
        const std::string start = info["StartTime"].asString();
        playback.PlayBackByFileInfo(deviceID, text.c_str(), start.c_str(), &data, &position, &error);
        // The page hands a record on with the file path and length it has of it.
        Json::Value file = info;
        file["FilePath"] = "/mnt/sd/1/long.dav";
        file["Length"] = 1024000;
        const std::string fileText = Foundation::WriteFastJson(file);
        playback.PlayBackByRecordFile(deviceID, fileText.c_str(), start.c_str(), &data, &position, &error);
    }
    // All records go in one text, and the span covers the same month, December 2026, that the
    // driver's record query asks for.
    const std::string all = Foundation::WriteFastJson(listing["infos"]);
    const Devlink::RecordTime start{2026, 12, 1, 0, 0, 0};
    const Devlink::RecordTime end{2026, 12, 31, 23, 59, 59};
    playback.PlayBackByTime(deviceID, 0, all.c_str(), &start, &end, &data, &position, &error);
}

// The sets of the live streams, serial channels and downloads of the latest login.
struct StreamSets {
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamMgrSet> live;
    Foundation::CSharedPtr<Partsdeck::IRemoteComSerialMgrSet> serial;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileDownloadMgrSet> downloads;
};

// Blocks of a stream or channel as the SDK hands them on: a number (the data type or channel) and
// the bytes.
template <class Deliver>
void DeliverBlocks(Answers& answers, Deliver deliver) {
    // Up to seven blocks, and fewer when the section ends. Without the Done test the remaining
    // rounds would deliver empty blocks.
    for (int blocks = answers.Byte() % 8; blocks > 0 && !answers.Done(); --blocks) {
        const int32_t number = answers.Int();
        const std::string block = answers.Text();
        deliver(number, reinterpret_cast<const uint8_t*>(block.data()), static_cast<int32_t>(block.size()));
    }
}

// Runs the live stream, the serial channel, the pictures and the two record downloads one after
// the other. All of them draw on the one section kStreams, so changing the order of these calls
// changes which bytes each gets.
void DriveStreams(ScriptedSdk& sdk, const StreamSets& sets, int deviceID, Receivers& receivers) {
    Answers& answers = sdk.Of(kStreams);
    const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler live(&receivers, &Receivers::OnLive);
    const int play = sets.live->StartRealPlay(deviceID, 0, 1, 0, &live, nullptr);
    DeliverBlocks(answers, [&](int32_t type, const uint8_t* data, int32_t length) {
        // Tested for each block, as the callback is null when the start did not get as far as
        // registering it.
        if (sdk.live != nullptr) {
            sdk.live(play, type, data, length, sdk.liveUser);
        }
    });
    // Asked before the stop, while the handle still belongs to a running stream.
    sets.live->GetFlux(play);
    sets.live->StopRealPlay(play);

    const Partsdeck::IRemoteComSerialMgrSet::SerialDataHandler serial(&receivers, &Receivers::OnSerial);
    const int channel = sets.serial->CreateChannel(0, 1, 9600, 8, 1, 0, &serial);
    DeliverBlocks(answers, [&](int32_t number, const uint8_t* data, int32_t length) {
        if (sdk.serial != nullptr) {
            sdk.serial(channel, number, data, length, sdk.serialUser);
        }
    });
    sets.serial->DestroyChannel(channel);

    Partsdeck::PictureFileEntry files[2] = {};
    std::strcpy(files[0].path, "/mnt/sd/snap/1.jpg");
    std::strcpy(files[1].path, "/mnt/sd/snap/2.jpg");
    Partsdeck::PictureRequest pictures{};
    // Has to match the number of entries in files, which the request refers to by pointer; both
    // must outlive the download, which ends with StopLoadMultiFile below.
    pictures.fileCount = 2;
    pictures.files = files;
    const std::string scratch = platform::RunFolder::OfTheProcess("device-manager-reply-fuzz").string();
    std::snprintf(pictures.downloadDir, sizeof(pictures.downloadDir), "%s/", scratch.c_str());
    const Partsdeck::IRemoteFileDownloadMgrSet::PictureHandler picture(&receivers, &Receivers::OnPicture);
    const int download = sets.downloads->DownloadPictures(&pictures, &picture);
    for (int reports = answers.Byte() % 8; reports > 0 && sdk.multiFile != nullptr; --reports) {
        // The index is unchecked input, so progress may name a picture that was not asked for,
        // including a negative index.
        const int32_t index = answers.Int();
        const int32_t fileSize = answers.Int();
        sdk.multiFile(download, index, fileSize, answers.Int(), 0, sdk.multiFileUser, 0);
    }
    sets.downloads->StopLoadMultiFile(download);

    const Partsdeck::IRemoteFileDownloadMgrSet::ProgressHandler progress(&receivers, &Receivers::OnProgress);
    Devlink::RecordFileInfo record{};
    std::strcpy(record.filePath, "/mnt/sd/1/long.dav");
    // The span runs for 100 seconds, from 00:00:00 to 00:01:40, and also serves the download by
    // time below.
    record.startTime = {2026, 12, 2, 0, 0, 0};
    record.endTime = {2026, 12, 2, 0, 1, 40};
    int32_t error = 0;
    // The result goes into the stop as it is, so a failed download also tests how StopDownload
    // takes the value that reports the failure.
    sets.downloads->StopDownload(
        sets.downloads->DownloadRecordFile(&record, (scratch + "/long.dav").c_str(), 0, &progress, &error));
    sets.downloads->StopDownload(sets.downloads->DownloadByTimeSpan(
        0, 1, &record.startTime, &record.endTime, (scratch + "/span.dav").c_str(), &progress, &error));
}

}  // namespace

// Runs one input through a full life of the managers: creation, signals, device reports, logins,
// requests, records, streams, connection reports and release. Everything is built anew for each
// input, so that a finding can be repeated from its input alone. Most results are ignored on
// purpose, since any answer may fail; the checks hold what must be true regardless.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The script, resolver, receivers and task queue are declared before the registries, so they
    // are destroyed after them and the bound pointers do not dangle during the release.
    ScriptedSdk sdk;
    sdk.sections = SectionsOf(data, size);
    gSdk = &sdk;
    Resolver resolver;
    Receivers receivers;
    HostTesting::TaskQueue tasks;

    Foundation::CHostRegistries registries;
    ComponentContext context{};
    registries.FillContext(context);
    // Bound before the managers are created, because they reach the SDK by way of this function.
    context.ResolveFunction.bind(&resolver, &Resolver::Resolve);
    context.RunAndReleaseTask.bind(&tasks, &HostTesting::TaskQueue::RunAndRelease);
    Foundation::CSignal0<> instantiated;
    Foundation::CSignal0<> loaded;
    Foundation::CSignal0<> initialised;
    registries.Signals().RegisterSignal("InterfaceInstantiationSignal", &instantiated);
    registries.Signals().RegisterSignal("ImplComLoaded", &loaded);
    registries.Signals().RegisterSignal("PluginInitializedSignal", &initialised);
    auto deviceSet = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries);
    auto detectorSet = HostTesting::RegisterEmptySet<Partsdeck::IDeviceDetectorSet>(registries);
    auto querySet = HostTesting::RegisterEmptySet<Partsdeck::IRemoteInfoQueryingSet>(registries, "Protocol2");
    auto playbackSet =
        HostTesting::RegisterEmptySet<Partsdeck::IRemoteFileStreamMgrSet>(registries, "Protocol2");
    auto customer = HostTesting::RegisterEmptySet<Partsdeck::ICustomerInfoSet>(registries);
    customer->GetNetProtocolType.bind(&receivers, &Receivers::Protocol);
    auto logins = HostTesting::RegisterEmptySet<Partsdeck::IDeviceManagerSet>(registries);
    logins->GetLastLoginResult.bind(&receivers, &Receivers::LastLogin);
    const StreamSets streams{
        HostTesting::RegisterEmptySet<Partsdeck::IRealtimeStreamMgrSet>(registries, "Protocol2"),
        HostTesting::RegisterEmptySet<Partsdeck::IRemoteComSerialMgrSet>(registries, "Protocol2"),
        HostTesting::RegisterEmptySet<Partsdeck::IRemoteFileDownloadMgrSet>(registries, "Protocol2")};
    // The signals and the empty sets must be registered by now, so that the managers can find
    // them. Creation does not depend on the input, so a failure here is a fault and not an answer
    // to put up with.
    Check(Devlink::CreateSvrObject<Devlink::CDeviceDectorMgr>(&context, "Protocol2") &&
          Devlink::CreateSvrObject<Devlink::CRemoteDeviceMgr>(&context, "Protocol2") &&
          Devlink::CreateSvrObject<Devlink::CRemoteInfoQueryingMgr>(&context, "Protocol2") &&
          Devlink::CreateSvrObject<Devlink::CRemoteRecordStreamMgr>(&context, "Protocol2") &&
          Devlink::CreateSvrObject<Devlink::CRealtimeStreamMgr>(&context, "Protocol2") &&
          Devlink::CreateSvrObject<Devlink::CRemoteComSerialMgr>(&context, "Protocol2") &&
          Devlink::CreateSvrObject<Devlink::CRemoteFileDownloadMgr>(&context, "Protocol2"));
    Devlink::CRemoteDeviceMgr::SetAutoReconnect(&context);
    // The three signals are emitted in this fixed order, and just after them are the sets expected
    // to be bound, as the check below confirms.
    instantiated.Emit();
    loaded.Emit();
    initialised.Emit();
    Check(!deviceSet->LoginDevice.empty() && !detectorSet->StartListen.empty() &&
          !querySet->FindNextToJson.empty() && !playbackSet->PlayBackByFileInfo.empty());

    // Self-registering devices report; the first one to connect is logged in with its registration.
    const Partsdeck::IDeviceDetectorSet::Listener listener(&receivers, &Receivers::OnListen);
    detectorSet->StartListen("0.0.0.0", 9500, &listener);
    // Used for the second device when no report brings an address. The loop compares with it to
    // see whether one has been taken yet.
    std::string registered = "10.1.0.6";
    for (Answers& answers = sdk.Of(kListen); !answers.Done() && sdk.listen != nullptr;) {
        const int32_t handle = answers.Int();
        const int32_t command = answers.Int();
        const int32_t port = answers.Int();
        const std::string ip = answers.Text();
        const std::string registration = answers.Text();
        if (command == kListenConnect && registered == "10.1.0.6" && !ip.empty()) {
            registered = ip;
        }
        // All reports go to the manager, not just connects, and the commands and ports may be
        // unknown values. The strings live for this round alone.
        sdk.listen(handle, ip.c_str(), port, command, registration.c_str(),
                   static_cast<int32_t>(registration.size()), sdk.listenUser);
    }

    const int id = deviceSet->AddDevice("10.1.0.5", 37777, 37777, "admin", "secret1");
    Check(id > 0);
    deviceSet->LoginDevice(id, "secret1", 0, 10);
    // The address may be any text from the input, so AddDevice is allowed to refuse it, unlike the
    // fixed address of the first device.
    if (const int other = deviceSet->AddDevice(registered.c_str(), 37777, 37777, "admin", "other");
        other > 0) {
        deviceSet->LoginDevice(other, "other", 2, 10);
    }
    const int plain = deviceSet->AddDevice("10.1.0.7", 37777, 37777, "guest", "guest");
    // The logins pass 0, 2 and 1 as their third argument to vary the way of logging in, and they
    // share the answers of kLogins in this order.
    deviceSet->LoginDevice(plain, "guest", 1, 10);
    const Partsdeck::IRemoteDeviceMgrSet::StateHandler lost(&receivers, &Receivers::OnConnection);
    deviceSet->ConnectLostSignal(&lost);
    deviceSet->ConnectStateSignal(&lost);

    // Must not be negative even if the login failed or its record held a negative number.
    Check(deviceSet->GetDeviceByte(id) >= 0);
    Check(deviceSet->GetDeviceInfo(id) != nullptr);
    // Looked up against the scripted rights block, whose names may be unterminated; the empty name
    // is there as an edge case.
    for (const char* right : {"Monitor_01", "Replay_01", "Open", ""}) {
        deviceSet->HasRightOf(id, right);
    }
    uint8_t config[64];
    deviceSet->GetDevConfigOf(id, 1, 0, config, sizeof(config));

    char reply[256];
    uint8_t binary[128];
    for (int round = 0; round < 2; ++round) {
        // Made anew for each round, because size goes in as the buffer's room and comes back as
        // the length received; kept over, a short first reply would shrink the second one's room.
        Partsdeck::IRemoteDeviceMgrSet::TransmitBinary received{binary, sizeof(binary)};
        const char attachment[] = "upload";
        if (deviceSet->TransmitInfoExOf(id, R"({"method":"FileManager.download"})", reply, sizeof(reply) - 1,
                                        attachment, sizeof(attachment) - 1, &received, 0)) {
            // Whatever length the SDK claimed, the manager has to report one between 0 and 128,
            // the size of the buffer.
            Check(received.size >= 0 && received.size <= static_cast<int>(sizeof(binary)));
            Touch(binary, static_cast<size_t>(received.size));
        }
    }

    const Partsdeck::IRemoteDeviceMgrSet::NotificationHandler consumer(&receivers,
                                                                       &Receivers::OnNotification);
    const char attach[] = R"({"method":"eventManager.attach","params":{"SID":7}})";
    // Later notifications come just after a successful attach. The scripted attach may already
    // have delivered up to three from the same section.
    if (deviceSet->AttachTransmitInfoOf(id, attach, reply, sizeof(reply), &consumer, 0)) {
        Sdk::Notify(sdk.Of(kNotifications), 16);
    }
    deviceSet->DetachTransmitInfoOf(id, attach, reply, sizeof(reply), 0);

    const char* calendar = querySet->QueryRecordStatus(id, 0, 0, 2026, 12, "");
    // December has 31 days, so the text may hold at most 31 marks, although the SDK fills 32
    // bytes.
    Check(calendar != nullptr && std::strlen(calendar) <= 31 &&
          std::strspn(calendar, "01") == std::strlen(calendar));
    const int query =
        querySet->StartRecordQuery(id, 0, 0, 0, "2026-12-01 00:00:00", "2026-12-31 23:59:59", "");
    // Three batches of one query, so that the step from batch to batch and a call after the last
    // record are both tried.
    for (int batch = 0; batch < 3; ++batch) {
        const Json::Value listing =
            ParsedAnswer(querySet->FindNextToJson(query, Devlink::CRemoteInfoQueryingMgr::kBatchRecords));
        if (listing.isObject() && listing["infos"].isArray()) {
            PlayListedRecords(*playbackSet, id, listing, receivers);
        }
    }
    querySet->CancelQuery(query);

    // Creating a serial channel and downloading pictures take no device ID, so the managers have
    // to learn it from the latest login.
    receivers.lastLogin = id;
    Check(!streams.live->StartRealPlay.empty() && !streams.serial->CreateChannel.empty() &&
          !streams.downloads->DownloadPictures.empty());
    DriveStreams(sdk, streams, id, receivers);

    for (Answers& answers = sdk.Of(kConnection); !answers.Done() && sdk.connection != nullptr;) {
        const int32_t login = answers.Int();
        const int32_t event = answers.Int();
        // The login handles are arbitrary, so reports may name a device that is not logged in.
        sdk.connection(login, event, 0, 0);
    }
    // Runs the posted tasks while the managers they may refer to are still there; ClearInterfaces
    // comes after.
    tasks.Pump();

    deviceSet->LogoutDevice(id);
    detectorSet->StopListen(1);
    registries.ClearInterfaces();
    // The logouts the release posted to the device workers end before this input's device goes.
    platform::WorkersInFlight::WaitIdle(5000);
    // Tasks posted during the release are freed without being run, since what they were meant for
    // is gone.
    tasks.ReleaseUnrun();
    // Comes after the wait for the workers, because an SDK call made from one of them may still
    // read the script through this pointer.
    gSdk = nullptr;
    return 0;
}
