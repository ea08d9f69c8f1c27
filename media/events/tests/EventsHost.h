/*
 * Puts the event-picture classes into a small host built from fakes, so that a test plays the
 * device, the page and the component thread. The constructor binds each set's calls to the fakes,
 * and StartUp then lets the components fetch those sets. Input comes in as page calls through Call
 * or Send, or as device events through Deliver. Tasks handed over by other threads wait until Pump
 * runs them on the test's thread. Texts for the page collect in one list, which Events, Infos and
 * Answer read, so wait and pump before looking at results.
 */
#pragma once
// A host for the event-picture classes: the framework's registries and host signals, a component
// thread that runs the tasks other threads hand over (Pump), the host's file service over a temporary
// folder, the real picture codec set, and small fakes of the neighbouring sets: customer facts, logins,
// the device client's JSON-RPC, timers, the local web service, translations, the snap manager (whose
// consumers a test calls from a thread of its own, as the device client does), players and views.
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/HostFileService.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "framework/SharedPtr.h"
#include "framework/tests/HostTestKit.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ISerialCrabPicSet.h"
#include "interfaces/ISnapManagerSet.h"
#include "interfaces/ITimerSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "interfaces/types/FaceAppendRecord.h"
#include "media/core/CCXImageOpt.h"
#include "media/events/DeviceEventMessage.h"
#include "platform/RunFolder.h"
#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"

namespace EventsTesting {

namespace fs = std::filesystem;

// A picture of a single colour, encoded at quality 85. Tests that use it look at sizes and not at
// content.
inline std::vector<uint8_t> Jpeg(int width, int height, Streamformat::Rgb colour = {90, 140, 200}) {
    return Streamformat::JpegCodec::Encode(Streamformat::Picture(width, height, colour), 85);
}

// The first half of a JPEG of a busy picture: its header whole, its picture data cut off, as a
// transfer that ended early leaves it.
inline std::vector<uint8_t> HalfJpeg(int width, int height) {
    Streamformat::Picture picture(width, height, {0, 0, 0});
    for (size_t i = 0; i < picture.Pixels().size(); ++i) {
        // The changing values keep the encoded picture data long, so that half of the file ends
        // inside it. A flat picture compresses to little more than its header, and the cut could
        // then fall into the header. The remainder keeps each value between 0 and 250; byte 7, for
        // example, is (259 + 1) % 251 = 9.
        picture.Pixels()[i] = static_cast<uint8_t>((i * 37 + i / 7) % 251);
    }
    std::vector<uint8_t> jpeg = Streamformat::JpegCodec::Encode(picture, 85);
    jpeg.resize(jpeg.size() / 2);
    return jpeg;
}

// Gives an empty text for a file that does not exist, so the result alone does not tell a missing
// file from an empty one.
inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                names.push_back(entry.path().filename().string());
            }
        }
    }
    // A directory is listed in no fixed order, so the names are sorted to make comparisons stable.
    // A missing folder gives an empty list, and files in subfolders are not included.
    std::sort(names.begin(), names.end());
    return names;
}

// The neighbouring sets' answers, set by the tests.
struct Neighbours {
    std::map<std::string, std::string> storage;
    std::string product = "IPC";
    // The login that GetDeviceByte knows; a query for another device gets -1.
    int login = 5;
    unsigned int port = 8080;
    std::vector<std::pair<int, std::string>> roots;  // setRootPath calls
    // A method without an entry here counts as a failed request.
    std::map<std::string, std::string> replies;      // JSON-RPC method -> reply text
    std::vector<std::string> requests;
    // The handler the code under test connected, kept so that a test can report a change of the
    // connection itself.
    Partsdeck::IRemoteDeviceMgrSet::StateHandler stateHandler;
    std::map<std::string, std::string> translations;
    std::string address = "192.168.1.108";
    int channelCount = 0;  // what the device client knows of the login's channels: 0, none

    // A null key is looked up as the empty text. A missing path gives an empty text too, so
    // HasStoragePath is what tells unset from empty. The pointer leads into the map and is good
    // until that entry is changed or removed.
    const char* GetStoragePath(const char* key) {
        auto found = storage.find(key == nullptr ? "" : key);
        return found == storage.end() ? "" : found->second.c_str();
    }
    bool HasStoragePath(const char* key) { return storage.count(key == nullptr ? "" : key) != 0; }
    const char* GetProductField() { return product.c_str(); }
    int GetLastLoginResult() { return login; }
    const char* GetDeviceAddress(int device) { return device == 1 ? address.c_str() : ""; }
    // Runs first in every port query (the event worker asks once per message), when set.
    std::function<void()> onGetPort;
    // The hook runs on the thread that asks for the port, so a test can use it to hold up or watch
    // that thread at a known point.
    unsigned int GetPort() {
        if (onGetPort) {
            onGetPort();
        }
        return port;
    }
    int SetRootPath(int onPort, const char* folder) {
        roots.emplace_back(onPort, folder);
        return 1;
    }
    // The request is recorded and the buffer cleared before the reply is looked up, so a failed
    // request is still listed and leaves an empty reply.
    bool TransmitInfoOf(int, const char* request, char* reply, int size, int) {
        requests.push_back(request);
        std::memset(reply, 0, static_cast<size_t>(size));
        Json::Value parsed;
        Foundation::ParseJson(request, parsed);
        auto found = replies.find(parsed["method"].asString());
        if (found == replies.end()) {
            return false;
        }
        // One byte less than the buffer is copied, and the clearing above has already set the last
        // byte to zero. A reply longer than that is cut short but still ends properly. The size
        // must be at least 1.
        std::strncpy(reply, found->second.c_str(), static_cast<size_t>(size) - 1);
        return true;
    }
    int GetDeviceByte(int device) { return device == login ? channelCount : -1; }
    bool ConnectStateSignal(const Partsdeck::IRemoteDeviceMgrSet::StateHandler* handler) {
        // The handler itself is copied, so the caller's object need not live on.
        stateHandler = *handler;
        return true;
    }
    // A key without a translation comes back as it was given, so untranslated keys show up
    // unchanged in file names and texts.
    const char* Translate(const char* key) {
        auto found = translations.find(key == nullptr ? "" : key);
        return found == translations.end() ? key : found->second.c_str();
    }
    // These four answers form a chain: window 0 has player 7, and player 7 shows device 1 on
    // channel 0. Device 1 is also the one for which GetDeviceAddress has an address. Any other
    // player gives device 0 and channel 3.
    int GetSelectedWindowId() { return 0; }
    int GetActivePlayer(int) { return 7; }
    int GetPlayDeviceID(int player) { return player == 7 ? 1 : 0; }
    int GetPlayChannel(int player) { return player == 7 ? 0 : 3; }
};

// Timers that run when a test fires them.
struct FakeTimers {
    struct Timer {
        uint64_t interval;
        Partsdeck::ITimerSet::Handler handler;
    };
    std::map<uint64_t, Timer> timers;
    uint64_t next = 1;
    // The numbers start at 1 and are not used again, so 0 does not name a timer.
    uint64_t AddTimer(uint64_t interval, const Partsdeck::ITimerSet::Handler* handler) {
        timers[next] = Timer{interval, *handler};
        return next++;
    }
    bool KillTimer(uint64_t id) { return timers.erase(id) != 0; }
    std::vector<uint64_t> Intervals() const {
        std::vector<uint64_t> intervals;
        // The map is ordered by id, so the intervals come in the order in which the timers were
        // added.
        for (const auto& [id, timer] : timers) {
            intervals.push_back(timer.interval);
        }
        return intervals;
    }
    // Runs the timer of that interval once; its answer (-1 removes it).
    int Fire(uint64_t interval) {
        for (auto& [id, timer] : timers) {
            if (timer.interval == interval) {
                // The id is copied because the handler may kill its own timer, and the loop's
                // reference to it would then be gone. Erasing by number does no harm if the entry
                // has already left, and the return right after keeps the loop from stepping on
                // from a removed entry.
                const uint64_t fired = id;
                const int answer = timer.handler(fired);
                if (answer == -1) {
                    timers.erase(fired);
                }
                return answer;
            }
        }
        return 0;
    }
};

// The snap manager: subscriptions kept per (login, channel, kind), consumers per kind.
struct FakeSnapManager {
    // Guards the call list, the consumers, the persons and the queued answers, which the code
    // under test may reach from its own threads while the test looks on.
    std::mutex mutex;
    std::vector<std::string> calls;
    // One consumer for each kind; a later attach of the same kind replaces it, whatever its login
    // or channel.
    std::map<int, Partsdeck::ISnapManagerSet::SnapConsumer> consumers;
    int attachAnswer = 1;
    std::deque<int> nextAttachAnswers;  // answered first, one per attach, before attachAnswer
    bool snapshotAnswer = true;
    std::vector<std::pair<std::string, bool>> filterTypes;
    // The persons AppendFaces was given: name, birthday, sex, province, country, token, picture bytes.
    struct Person {
        std::string name;
        std::string birthday;
        int sex;
        std::string province;
        std::string country;
        int token;
        std::string picture;
        std::string groupName;
    };
    std::vector<Person> persons;
    int appendAnswer = 1;
    // Atomic because it is read before the lock is taken, and a test may change it while an append
    // is under way.
    std::atomic<int> appendDelayMs{0};

    int AppendFaces(int, const Partsdeck::FaceAppendRecord* record, void* output, int) {
        // The wait comes before the lock, so a slow append does not hold up Calls or an attach on
        // another thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(appendDelayMs.load()));
        std::lock_guard<std::mutex> lock(mutex);
        // Checks the layout the caller promises: the first 32-bit number of the output must be 4
        // and the record must state its own size. Otherwise the answer is -7 and nothing is
        // recorded.
        if (output == nullptr || *static_cast<int32_t*>(output) != 4 || record->size != sizeof(*record)) {
            return -7;
        }
        char birthday[32];
        // The month and day are padded to two digits, so 4 March 2019 reads "2019-03-04".
        std::snprintf(birthday, sizeof(birthday), "%d-%02d-%02d", record->birthYear, record->birthMonth,
                      record->birthDay);
        // Everything is copied, since the record's pointers belong to the caller. The country code
        // is read up to 3 characters because it may fill its field without an ending zero. A null
        // picture or group name becomes an empty text.
        persons.push_back(
            {record->name, birthday, record->sex, record->province,
             std::string(record->countryCode, strnlen(record->countryCode, 3)), record->token,
             std::string(reinterpret_cast<const char*>(record->pictureData),
                         record->pictureData == nullptr ? 0 : static_cast<size_t>(record->pictureDataLength)),
             record->groupName == nullptr ? "" : record->groupName});
        calls.push_back("append");
        return appendAnswer;
    }

    int AttachSnap(int login, int channel, int kind, int,
                   const Partsdeck::ISnapManagerSet::SnapConsumer* consumer) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("attach " + std::to_string(login) + " " + std::to_string(channel) + " " +
                        std::to_string(kind));
        // The consumer is kept before the answer is chosen, so it is there even when a test lets
        // the attach fail.
        consumers[kind] = *consumer;
        // Queued answers go first, one for each attach. With 0 and 0 queued and attachAnswer at 1,
        // two attaches get 0 and the third gets 1.
        if (!nextAttachAnswers.empty()) {
            const int answer = nextAttachAnswers.front();
            nextAttachAnswers.pop_front();
            return answer;
        }
        return attachAnswer;
    }
    // The call is noted but the consumer stays, so a test can still deliver an event that arrives
    // after the detach.
    bool DetachSnap(int login, int channel, int kind) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("detach " + std::to_string(login) + " " + std::to_string(channel) + " " +
                        std::to_string(kind));
        return true;
    }
    bool Snapshot(int login, int channel, int count) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("snapshot " + std::to_string(login) + " " + std::to_string(channel) + " " +
                        std::to_string(count));
        return snapshotAnswer;
    }
    bool SetStoreFilterType(const char* code, bool flag) {
        // Every request is recorded, but just "HumanTrait" is answered with true, which gives
        // tests both outcomes.
        filterTypes.emplace_back(code, flag);
        return std::strcmp(code, "HumanTrait") == 0;
    }
    // Returns a copy made under the lock, so the caller can go through it while other threads add
    // calls.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // Delivers one event from another thread, as the device client does, and waits for the return; of
    // the device and channel given (0 and -1: none named).
    int Deliver(int kind, int alarmType, void* record, const std::vector<uint8_t>& picture, int deviceID = 0,
                int channel = -1) {
        Partsdeck::ISnapManagerSet::SnapConsumer consumer;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The consumer is copied and the lock released before it is called. A consumer that
            // attaches, detaches or takes a snapshot needs the same mutex and would otherwise
            // block for good. The kind must have been attached before.
            consumer = consumers[kind];
        }
        int answer = -2;
        std::thread device([&] {
            // The thread works on its own copy of the picture, which is wiped afterwards. Code
            // that kept the pointer instead of copying the bytes would find zeros.
            std::vector<uint8_t> bytes = picture;
            answer = consumer(this, alarmType, record, bytes.empty() ? nullptr : bytes.data(),
                              static_cast<int>(bytes.size()), deviceID, channel);
            // The device client's buffers go once the callback returned.
            std::fill(bytes.begin(), bytes.end(), 0);
        });
        // The answer is written by the other thread through a reference, so it may be read only
        // after the join.
        device.join();
        return answer;
    }
};

class EventsHost : public ::testing::Test {
  protected:
    // Texts reach the test by two ways, the answers of page calls through the dispatcher and the
    // events through SendPageText. Both end in OnPageText and so in one list.
    EventsHost() : registries_(Foundation::CPageCallDispatcher::TextSink(this, &EventsHost::OnPageText)) {
        registries_.FillContext(context_);
        context_.SendPageText.bind(this, &EventsHost::OnPageText);
        // Tasks handed over are put into the queue of the test and run when it pumps, not at the
        // moment they are handed over.
        context_.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        // The signals without an argument share one type and fit into this loop. The three below
        // carry an argument and are registered one by one.
        for (auto& [name, signal] : {std::pair{"InterfaceInstantiationSignal", &interfaceInstantiation_},
                                     std::pair{"ImplComLoaded", &implComLoaded_},
                                     std::pair{"ImplComPreRelease", &implComPreRelease_},
                                     std::pair{"localFuncOPExitSignal", &localFuncExit_},
                                     std::pair{"SetTranslationTableSignal", &translationTable_}}) {
            registries_.Signals().RegisterSignal(name, signal);
        }
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        registries_.Signals().RegisterSignal("ProductFieldPublishingSignal", &productField_);
        registries_.Signals().RegisterSignal("SetSnapSource", &snapSource_);
        // Comes last so that the context and signals are in place, and ahead of StartUp, which the
        // constructor leaves to the test. A fixture can thus bind or register more before the
        // components fetch their sets.
        RegisterSets();
    }
    ~EventsHost() override {
        // Waiting tasks run while the sets they may call are still registered, and the registries
        // are emptied while the fakes still exist. The members of a derived fixture are already
        // destroyed here, so no task may be left waiting that uses them.
        Pump();
        registries_.ClearMethods();
        registries_.ClearInterfaces();
    }

    // The test's folder becomes one a page may use, as the settings can make a folder.
    void PermitFolder() {
        // The permission lasts as long as this object, so it ends with the fixture. A test that
        // does not call this runs without it.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            (folder_ / "settings.json").string(), std::vector<std::string>{folder_.string()});
    }

    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty(const char* objectName = "") {
        return HostTesting::RegisterEmptySet<Set>(registries_, objectName);
    }
    template <class T>
    T* RegisterObject(T* object) {
        return HostTesting::RegisterShared(registries_, object);
    }

    void RegisterSets() {
        // The calls are bound to the fakes themselves, so a test may change an answer in n_ or
        // snap_ at any time and the next call sees it.
        auto customer = RegisterEmpty<Partsdeck::ICustomerInfoSet>();
        customer->GetStoragePath.bind(&n_, &Neighbours::GetStoragePath);
        customer->HasStoragePath.bind(&n_, &Neighbours::HasStoragePath);
        customer->GetProductField.bind(&n_, &Neighbours::GetProductField);
        auto logins = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        logins->GetLastLoginResult.bind(&n_, &Neighbours::GetLastLoginResult);
        logins->GetDeviceAddress.bind(&n_, &Neighbours::GetDeviceAddress);
        auto remote = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        remote->TransmitInfoOf.bind(&n_, &Neighbours::TransmitInfoOf);
        worker_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote);
        remote->ConnectStateSignal.bind(&n_, &Neighbours::ConnectStateSignal);
        remote->GetDeviceByte.bind(&n_, &Neighbours::GetDeviceByte);
        auto timers = RegisterEmpty<Partsdeck::ITimerSet>();
        timers->AddTimer.bind(&timers_, &FakeTimers::AddTimer);
        timers->KillTimer.bind(&timers_, &FakeTimers::KillTimer);
        auto files = RegisterEmpty<Partsdeck::ILocalFileSystemSet>();
        // All file calls go to one service, so a handle opened through one of them is known to the
        // others.
        files->CreateDirectoryPath.bind(&fileService_,
                                        &Foundation::HostFileService::CreateDirectoryPathWithRoot);
        files->GetRootPath.bind(&fileService_, &Foundation::HostFileService::GetRootPath);
        files->OpenFile.bind(&fileService_, &Foundation::HostFileService::OpenFileWithRoot);
        files->CloseFile.bind(&fileService_, &Foundation::HostFileService::CloseFile);
        files->DeleteFile.bind(&fileService_, &Foundation::HostFileService::DeleteFile);
        files->WriteFile.bind(&fileService_, &Foundation::HostFileService::WriteFile);
        files->ReadAt.bind(&fileService_, &Foundation::HostFileService::ReadAt);
        files->GetFileSize.bind(&fileService_, &Foundation::HostFileService::GetFileSize);
        auto http = RegisterEmpty<Partsdeck::IHttpSvrSet>();
        http->getPort.bind(&n_, &Neighbours::GetPort);
        http->setRootPath.bind(&n_, &Neighbours::SetRootPath);
        // Nothing is bound to this set here, unlike its neighbours; the real picture codec object
        // is registered at the end of this function.
        RegisterEmpty<Partsdeck::ICXImageSet>();
        auto translations = RegisterEmpty<Partsdeck::ITranslationTableSet>();
        translations->Translate.bind(&n_, &Neighbours::Translate);
        auto snap = RegisterEmpty<Partsdeck::ISnapManagerSet>();
        snap->AttachSnap.bind(&snap_, &FakeSnapManager::AttachSnap);
        snap->DetachSnap.bind(&snap_, &FakeSnapManager::DetachSnap);
        snap->Snapshot.bind(&snap_, &FakeSnapManager::Snapshot);
        snap->SetStoreFilterType.bind(&snap_, &FakeSnapManager::SetStoreFilterType);
        snap->AppendFaces.bind(&snap_, &FakeSnapManager::AppendFaces);
        auto display = RegisterEmpty<Partsdeck::IMultiNodeDisplayMgrSet>();
        display->GetSelectedWindowId.bind(&n_, &Neighbours::GetSelectedWindowId);
        auto players = RegisterEmpty<Partsdeck::IPlayerMgrSet>();
        players->GetActivePlayer.bind(&n_, &Neighbours::GetActivePlayer);
        players->GetPlayDeviceID.bind(&n_, &Neighbours::GetPlayDeviceID);
        players->GetPlayChannel.bind(&n_, &Neighbours::GetPlayChannel);
        // Kept in a member because no call of it is bound here, which lets a test reach the set.
        snapshots_ = RegisterEmpty<Partsdeck::ISerialCrabPicSet>();
        RegisterObject(new Avcore::CCXImageOpt(&context_));
    }

    // The host's start-up: the sets are filled, then the components fetch them.
    void StartUp() {
        interfaceInstantiation_.Emit();
        implComLoaded_.Emit();
    }

    void Pump() { tasks_.Pump(); }
    // Waits until the worker has handled (and freed) every queued event, then runs what it handed over.
    bool WaitHandled() {
        // The wait has to come first. Pumping before the worker is done would miss the tasks it
        // hands over for the last events.
        if (!WaitFreed()) {
            return false;
        }
        Pump();
        return true;
    }
    // Waits until the worker has handled (and freed) every queued event; what it handed over waits.
    bool WaitFreed() {
        // Looks every 5 ms until no message is alive, for at most 10 seconds. With nothing queued
        // it returns true at once, so the event must have been delivered before this is called. A
        // false answer means that the time ran out.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Avcore::DeviceEventMessage::LiveCount() != 0) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    size_t PendingTasks() { return tasks_.Pending(); }

    // A page call and its answer; one answered later (from a thread of its own) is waited for, the
    // tasks handed over run meanwhile, up to 10 s.
    Json::Value Call(const std::string& method, const Json::Value& params) {
        // Each call gets a new number, by which its reply is found among all the texts.
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        Json::Value reply = texts_.Reply(nextId_);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reply.isNull() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The answer may depend on a task that waits for the component thread, so the loop has
            // to pump; sleeping alone would run into the time limit.
            Pump();
            reply = texts_.Reply(nextId_);
        }
        // A reply without a result, such as an error, is returned whole so that the test can look
        // at it. After a timeout the value is null.
        return reply.isMember("result") ? reply["result"] : reply;
    }
    // A page call whose answer may come later: its id, for Answer.
    int Send(const std::string& method, const Json::Value& params) {
        // Does not wait or pump, so the test decides when the tasks behind the answer run.
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        return nextId_;
    }
    // Null while no reply has come. A reply without a result also reads as null, so use Texts to
    // see an error.
    Json::Value Answer(int id) { return texts_.Reply(id)["result"]; }
    // The page events sent so far of that name (all when empty), as their params.
    std::vector<Json::Value> Events(const std::string& name = "") {
        std::vector<Json::Value> events;
        for (const Json::Value& text : Texts()) {
            if (text.isObject() && text.isMember("event") && (name.empty() || text["event"] == name)) {
                // With a name given, just the params are returned. With an empty name it is the
                // whole message, so that the test can see which event each one is.
                events.push_back(name.empty() ? text : text["params"]);
            }
        }
        return events;
    }
    // The "info" object of the picture events of that name.
    std::vector<Json::Value> Infos(const std::string& name) {
        std::vector<Json::Value> infos;
        for (const Json::Value& params : Events(name)) {
            Json::Value info;
            // The picture details are JSON text inside the params and need a parse of their own.
            Foundation::ParseJson(params["info"].asString(), info);
            infos.push_back(info);
        }
        return infos;
    }
    void ClearTexts() { texts_.Clear(); }
    std::vector<Json::Value> Texts() { return texts_.Parsed(); }

    ComponentContext context_{};
    Neighbours n_;
    FakeTimers timers_;
    FakeSnapManager snap_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> worker_;
    Foundation::HostFileService fileService_;
    Foundation::CSharedPtr<Partsdeck::ISerialCrabPicSet> snapshots_;
    // Must stay above folder_, which refers to the path inside it; members are set up in the order
    // they are declared.
    const platform::RunFolder own_{"events"};
    const fs::path& folder_ = own_.Path();
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    Foundation::CSignal1<unsigned int> preLogout_;
    Foundation::CSignal1<const char*> productField_;
    Foundation::CSignal1<const char*> snapSource_;
    Foundation::CSignal0<> translationTable_;
    Foundation::CSignal0<> localFuncExit_;

  private:
    void OnPageText(const char* text) { texts_.Add(text); }

    Foundation::CHostRegistries registries_;
    Foundation::CSignal0<> interfaceInstantiation_;
    Foundation::CSignal0<> implComLoaded_;
    Foundation::CSignal0<> implComPreRelease_;
    HostTesting::TaskQueue tasks_;
    HostTesting::PageTexts texts_;
    // Raised before each use, so the first call has number 1.
    int nextId_ = 0;
};

}  // namespace EventsTesting
