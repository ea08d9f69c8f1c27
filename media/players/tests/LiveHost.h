/*
 * Runs live-view classes in a test without a device, a display or a real component thread. The
 * constructor registers signals and interface sets whose functions lead into one LiveFakes object,
 * which answers from plain fields and writes a log. A derived fixture registers the objects under
 * test, then calls StartUp and NoticeInitialized, and drives them with page calls. Data and timer
 * handlers run on other threads; what they hand over waits in the task queue until Pump. Replies
 * and events collect in one text store, from which Call, Events and States read.
 */
#pragma once
// A host for the live-view classes: the framework's registries, the host signals they connect to,
// the interface sets they read with small fakes behind them (display, prompts, customer facts,
// errors, logins, timers, the device's live streams), the fake play library, and a component thread
// that is the test's own: tasks handed over from other threads wait until Pump() runs them.
#include <gtest/gtest.h>
#include <json/json.h>
#include <chrono>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IErrorInfoMgrSet.h"
#include "interfaces/IIVSFrameAnalyCtrlSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IPromptDisplaySet.h"
#include "interfaces/IRealtimeStreamMgrSet.h"
#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "interfaces/IRealtimeVideoExceptionMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ITimerSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/players/tests/LaterStartFake.h"
#include "media/players/tests/PlayLibraryFake.h"

namespace PlayersTesting {

// Window ids of the fake display: node n, view v -> 100 + 2n + v.
inline int FakeWindowId(int node, int view) {
    // Node 1, view 1 gives 103. The sixteen nodes that GetWindowId accepts cover the ids 100 to
    // 131 without overlap.
    return 100 + 2 * node + view;
}

// The sets' fakes; each records what it was asked in `log`.
struct LiveFakes {
    // Guards the log and the stream map. It is not recursive, so a function that needs it for the
    // map calls Note first and locks afterwards.
    std::mutex mutex;
    std::vector<std::string> log;
    void Note(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(line);
    }
    // Returns a copy, so a test can walk through the lines while other threads go on adding to the
    // log.
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    void ClearLog() {
        std::lock_guard<std::mutex> lock(mutex);
        log.clear();
    }

    // Display.
    int selectedWindow = FakeWindowId(0, 0);
    bool overlays = false;
    int GetWindowId(int node, int view) {
        // Nodes 0 to 15 with views 0 and 1 exist; anything else gets -1.
        return node < 0 || node > 15 || view < 0 || view > 1 ? -1 : FakeWindowId(node, view);
    }
    int GetSelectedWindowId() { return selectedWindow; }
    HWND GetWindowHandle(int windowId) {
        // The handle is only a number to compare, not a window: id 101 becomes 1010, and its
        // overlay becomes 1011 once `overlays` is set.
        return reinterpret_cast<HWND>(static_cast<intptr_t>(windowId * 10));
    }
    HWND GetTransWindowHandle(int windowId) {
        return overlays ? reinterpret_cast<HWND>(static_cast<intptr_t>(windowId * 10 + 1)) : nullptr;
    }
    // The display is the component thread's: count the questions another thread asks it.
    std::thread::id hostThread = std::this_thread::get_id();
    // Atomic because the increments come from the very threads that are being counted.
    std::atomic<int> offThreadNodeLookups{0};
    int GetNodeIndexOfWindow(int windowId) {
        if (std::this_thread::get_id() != hostThread) {
            ++offThreadNodeLookups;
        }
        // The integer division drops the view, so windows 102 and 103 both belong to node 1.
        return (windowId - 100) / 2;
    }
    bool SetWindowPictureVisible(int windowId, bool show) {
        Note("picture " + std::to_string(windowId) + " " + (show ? "shown" : "hidden"));
        return true;
    }

    // Prompts.
    bool ShowStreamInfo(int windowId, const char* name, int channel, int stream, int kbps, int width,
                        int height) {
        Note("streamInfo " + std::to_string(windowId) + " " + name + " " + std::to_string(channel) + " " +
             std::to_string(stream) + " " + std::to_string(kbps) + " " + std::to_string(width) + "x" +
             std::to_string(height));
        return true;
    }
    // The first three arguments other than the window are left out of the log line, and the code
    // is written as its number.
    bool ShowErrorPrompt(int, int, int windowId, Partsdeck::IPromptDisplaySet::PromptErrorCode code) {
        Note("prompt " + std::to_string(windowId) + " " + std::to_string(static_cast<int>(code)));
        return true;
    }
    bool ClearPrompt(int windowId) {
        Note("clear " + std::to_string(windowId));
        return true;
    }

    // Customer facts.
    std::set<std::string> rights = {"Monitor_01", "Monitor_02", "Monitor_03", "Monitor_04"};
    std::string protocol = "Protocol3";
    std::string oem;
    std::string webType;
    bool HasDeviceAuthority(int deviceId, const char* right) {
        Note("right " + std::to_string(deviceId) + " " + right);
        // Only the name of the right decides. The device ID is logged but does not change the
        // answer, so a test takes a right away by erasing it from `rights`.
        return rights.count(right) != 0;
    }
    // The pointer belongs to the string and goes stale when a test assigns a new value.
    const char* GetNetProtocolType() { return protocol.c_str(); }
    const char* GetOEM() { return oem.c_str(); }
    const char* GetWebType() { return webType.c_str(); }

    // Errors and logins.
    std::map<std::string, std::string> errors;
    bool SetLastError(const char* name, const char* text) {
        // Keeps one text per name; a later error under the same name replaces the earlier one.
        errors[name] = text;
        return true;
    }
    int lastLogin = 1;
    int GetLastLoginResult() { return lastLogin; }
    // The latest login is the device logged in; another device ID is none.
    const char* GetDeviceAddress(int device) {
        // With lastLogin at 1, device 1 has the address and device 2 has an empty one. The test
        // for 0 keeps a failed login, with lastLogin set to 0, from looking like a device.
        return device != 0 && device == lastLogin ? "192.168.1.108" : "";
    }
    const char* GetExtraInfo(int, int) { return "Front"; }

    // Timers: the handler is kept; tests call it from a thread of their own.
    Partsdeck::ITimerSet::Handler timer;
    uint64_t timerInterval = 0;
    uint64_t AddTimer(uint64_t interval, const Partsdeck::ITimerSet::Handler* handler) {
        timerInterval = interval;
        // The handler is copied, since the caller's pointer need not outlive the call. There is
        // room for one timer: a second AddTimer replaces the first and returns the same id.
        timer = *handler;
        return 77;
    }
    bool KillTimer(uint64_t id) {
        Note("killTimer " + std::to_string(id));
        // Clearing the handler lets a test see through timer.empty() that no timer is left. The id
        // is logged but not compared.
        timer.clear();
        return true;
    }

    // The device's live streams: handles from 500 up, data delegates kept for the test to feed.
    std::map<int, Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler> streams;
    // Raised before use, so the first stream gets 501. After a successful start it equals the
    // newest stream's handle, which is how tests find that stream.
    int nextHandle = 500;
    int flux = 0;
    bool streamFails = false;
    int StartRealPlay(int deviceId, int channel, int stream, int protocolValue,
                      const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler* data, int*) {
        Note("start " + std::to_string(deviceId) + " " + std::to_string(channel) + " " +
             std::to_string(stream) + " " + std::to_string(protocolValue));
        // The attempt is already in the log by now, so a refused start can still be counted.
        // Handle 0 means failure.
        if (streamFails) {
            return 0;
        }
        std::lock_guard<std::mutex> lock(mutex);
        streams[++nextHandle] = *data;
        return nextHandle;
    }
    // The later start, held until the test finishes it.
    struct LaterStart {
        int deviceId;
        int channel;
        Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler data;
    };
    LaterStartFake<LaterStart> laterStarts;
    bool StartRealPlayLater(int deviceId, int channel, int, int,
                            const Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler* data,
                            const Partsdeck::LaterAnswer* answer) {
        Note("startLater " + std::to_string(deviceId) + " " + std::to_string(channel));
        // The data delegate and the answer are both stored by value, because they are used long
        // after the caller's pointers have served their purpose.
        laterStarts.Hold({deviceId, channel, *data}, *answer);
        return true;
    }
    // With started true and a caller still waiting, the stream is stored under, say, 501 and the
    // answer receives 501. If the caller has gone, 501 is stopped instead, and with started false
    // the answer receives 0. The lock in `open` ends before StopRealPlay can run, which takes the
    // same mutex.
    void FinishLaterStart(size_t index, bool started) {
        auto open = [this](const LaterStart& start) {
            std::lock_guard<std::mutex> lock(mutex);
            streams[++nextHandle] = start.data;
            return nextHandle;
        };
        laterStarts.Finish(index, started, open, [this](int handle) { StopRealPlay(handle); });
    }
    bool StopRealPlay(int handle) {
        Note("stop " + std::to_string(handle));
        std::lock_guard<std::mutex> lock(mutex);
        // False for an unknown handle or a second stop, though the log line is written either way.
        return streams.erase(handle) == 1;
    }
    // The byte count of a stream: `flux`, or what a test's real stream reports.
    std::function<int()> fluxSource;
    // The handle is ignored: one count serves all streams.
    int GetFlux(int) { return fluxSource ? fluxSource() : flux; }
    // A block from "the device": runs the stream's delegate on a thread of its own.
    void Feed(int handle, int length) {
        Partsdeck::IRealtimeStreamMgrSet::StreamDataHandler data;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto found = streams.find(handle);
            ASSERT_NE(found, streams.end());
            // The delegate is copied under the lock and run outside it, because it may call back
            // into Note or StopRealPlay, which lock the same mutex. An unknown handle fails the
            // test and leaves Feed here.
            data = found->second;
        }
        // The buffer holds at least one byte, so the delegate gets a valid pointer even for length
        // 0, while the length itself is passed on unchanged.
        std::vector<unsigned char> block(static_cast<size_t>(std::max(length, 1)), 0x55);
        // The join makes Feed return only after the delegate has. Work that the delegate handed to
        // the component thread is still waiting then and needs a Pump().
        std::thread([&] { data(1, 0, block.data(), length); }).join();
    }

    // Device calls.
    std::vector<std::string> deviceCalls;
    std::string deviceReply = R"({"result": 31, "params": null})";
    bool TransmitInfoOf(int deviceId, const char* request, char* reply, int size, int) {
        deviceCalls.push_back(std::to_string(deviceId) + " " + request);
        // The reply is cut to size - 1 characters and always terminated, as snprintf does for a
        // size above zero.
        std::snprintf(reply, static_cast<size_t>(size), "%s", deviceReply.c_str());
        return true;
    }

    // Analysis drawing.
    bool AttachIvs(int playerId, int windowId, HWND) {
        // Log lines keep the order of the arguments, which differs between the calls: attaching
        // player 1 to window 100 logs "ivsAttach 1 100", feeding it logs "ivsFeed 100 1".
        Note("ivsAttach " + std::to_string(playerId) + " " + std::to_string(windowId));
        return true;
    }
    bool FeedIvs(int windowId, HWND, int playerId) {
        Note("ivsFeed " + std::to_string(windowId) + " " + std::to_string(playerId));
        return true;
    }
    bool DetachIvs(int playerId) {
        Note("ivsDetach " + std::to_string(playerId));
        return true;
    }
};

class LiveHost : public ::testing::Test {
  protected:
    LiveHost() : registries_(Foundation::CPageCallDispatcher::TextSink(this, &LiveHost::OnPageText)) {
        registries_.FillContext(context_);
        // Bound after FillContext, so that these test versions stand whatever it put into the
        // context.
        context_.SendPageText.bind(this, &LiveHost::OnPageText);
        context_.RunTask.bind(&tasks_, &HostTesting::TaskQueue::Run);
        context_.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        // The fake library is one instance shared by all tests of the process, so what an earlier
        // test left is dropped before this one binds it.
        PlayLibraryFake::Instance().Reset();
        PlayLibraryFake::Instance().Bind(context_);
        // These five share one signal type and fit one list; the signals below carry arguments and
        // are registered singly. All must be there before an object under test looks them up by
        // name.
        for (auto& [name, signal] : {std::pair{"InterfaceInstantiationSignal", &interfaceInstantiation_},
                                     std::pair{"ImplComLoaded", &implComLoaded_},
                                     std::pair{"PluginInitializedSignal", &pluginInitialized_},
                                     std::pair{"commonComExitSignal", &commonComExit_},
                                     std::pair{"remoteComExitSignal", &remoteComExit_}}) {
            registries_.Signals().RegisterSignal(name, signal);
        }
        registries_.Signals().RegisterSignal("ViewDrawSignal", &viewDraw_);
        registries_.Signals().RegisterSignal("UserCreatingButtonSignal", &creatingButton_);
        registries_.Signals().RegisterSignal("RemoteDevicePreLogoutSignal", &preLogout_);
        registries_.Signals().RegisterSignal("RemoteDeviceDisconnectSignal", &disconnect_);
        RegisterSets();
    }
    ~LiveHost() override { ReleaseObjects(); }

    // Releases the objects under test. A fixture whose own signals or fakes they reach calls it
    // while those members still live (its TearDown); calling it again does nothing.
    void ReleaseObjects() {
        // Waiting tasks run first, while the objects they refer to still exist. Only then do the
        // registries let go of the methods and interfaces.
        Pump();
        registries_.ClearMethods();
        registries_.ClearInterfaces();
    }

    // Binds each fake function into the set that the objects under test look up by name. Sets kept
    // in members share the registered instance, so a test can call them or rebind a function
    // later.
    void RegisterSets() {
        playerSet_ = RegisterEmpty<Partsdeck::IPlayerMgrSet>("");
        auto display = RegisterEmpty<Partsdeck::IMultiNodeDisplayMgrSet>("");
        display->GetWindowId.bind(&fakes_, &LiveFakes::GetWindowId);
        display->GetSelectedWindowId.bind(&fakes_, &LiveFakes::GetSelectedWindowId);
        display->GetWindowHandle.bind(&fakes_, &LiveFakes::GetWindowHandle);
        display->GetTransWindowHandle.bind(&fakes_, &LiveFakes::GetTransWindowHandle);
        display->GetNodeIndexOfWindow.bind(&fakes_, &LiveFakes::GetNodeIndexOfWindow);
        display->SetWindowPictureVisible.bind(&fakes_, &LiveFakes::SetWindowPictureVisible);
        display_ = display;
        auto prompts = RegisterEmpty<Partsdeck::IPromptDisplaySet>("");
        prompts->ShowStreamInfo.bind(&fakes_, &LiveFakes::ShowStreamInfo);
        prompts->ShowErrorPrompt.bind(&fakes_, &LiveFakes::ShowErrorPrompt);
        prompts->ClearPrompt.bind(&fakes_, &LiveFakes::ClearPrompt);
        auto customer = RegisterEmpty<Partsdeck::ICustomerInfoSet>("");
        customer->HasDeviceAuthority.bind(&fakes_, &LiveFakes::HasDeviceAuthority);
        customer->GetNetProtocolType.bind(&fakes_, &LiveFakes::GetNetProtocolType);
        customer->GetOEM.bind(&fakes_, &LiveFakes::GetOEM);
        customer->GetWebType.bind(&fakes_, &LiveFakes::GetWebType);
        auto errors = RegisterEmpty<Partsdeck::IErrorInfoMgrSet>("");
        errors->SetLastError.bind(&fakes_, &LiveFakes::SetLastError);
        auto logins = RegisterEmpty<Partsdeck::IDeviceManagerSet>("");
        logins->GetLastLoginResult.bind(&fakes_, &LiveFakes::GetLastLoginResult);
        logins->GetDeviceAddress.bind(&fakes_, &LiveFakes::GetDeviceAddress);
        logins->GetExtraInfo.bind(&fakes_, &LiveFakes::GetExtraInfo);
        auto timers = RegisterEmpty<Partsdeck::ITimerSet>("");
        timers->AddTimer.bind(&fakes_, &LiveFakes::AddTimer);
        timers->KillTimer.bind(&fakes_, &LiveFakes::KillTimer);
        auto streams = RegisterEmpty<Partsdeck::IRealtimeStreamMgrSet>("Protocol2");
        streams->StartRealPlay.bind(&fakes_, &LiveFakes::StartRealPlay);
        streams->StopRealPlay.bind(&fakes_, &LiveFakes::StopRealPlay);
        streams->GetFlux.bind(&fakes_, &LiveFakes::GetFlux);
        // Nothing is bound in this set; the working stream functions are in "Protocol2". As
        // fakes_.protocol starts as "Protocol3", a test that wants streams passes "Protocol2" to
        // NoticeInitialized.
        RegisterEmpty<Partsdeck::IRealtimeStreamMgrSet>("Protocol3");
        auto remote = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>("");
        remote->TransmitInfoOf.bind(&fakes_, &LiveFakes::TransmitInfoOf);
        deviceWorker_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote);
        auto ivs = RegisterEmpty<Partsdeck::IIVSFrameAnalyCtrlSet>("");
        ivs->AttachIvsAnalysis.bind(&fakes_, &LiveFakes::AttachIvs);
        ivs->FeedIvsFrame.bind(&fakes_, &LiveFakes::FeedIvs);
        ivs->DetachIvsAnalysis.bind(&fakes_, &LiveFakes::DetachIvs);
        // Registered without functions: a test can call through livePlayerSet_ only after an
        // object under test has filled them in.
        livePlayerSet_ = RegisterEmpty<Partsdeck::IRealtimeStreamPlayerSet>("");
        RegisterEmpty<Partsdeck::IRealtimeVideoExceptionMgrSet>("");
        translations_ = RegisterEmpty<Partsdeck::ITranslationTableSet>("");
    }

    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty(const char* objectName) {
        return HostTesting::RegisterEmptySet<Set>(registries_, objectName);
    }
    template <class T>
    void RegisterObject(T* object) {
        HostTesting::RegisterShared(registries_, object);
    }

    // A further host signal the objects under test connect to.
    void RegisterHostSignal(const char* name, Foundation::ISignal* signal) {
        registries_.Signals().RegisterSignal(name, signal);
    }

    // The host's start-up and the page's "NoticeInitializedSignal".
    void StartUp() {
        // Register the objects before this, because an emitted signal reaches only those already
        // connected.
        interfaceInstantiation_.Emit();
        implComLoaded_.Emit();
    }
    void NoticeInitialized(const std::string& protocol) {
        // Set before the signal goes out, so that a handler asking GetNetProtocolType gets the new
        // name.
        fakes_.protocol = protocol;
        pluginInitialized_.Emit();
    }

    // Runs what other threads handed to the component thread.
    void Pump() { tasks_.Pump(); }
    size_t PendingTasks() { return tasks_.Pending(); }

    Json::Value Call(const std::string& method, const Json::Value& params) {
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        // Reads only what has been answered by the time the dispatch returns. A method that
        // answers later gives null here; use Send with ReplyTo, or CallWhile, for those.
        return texts_.Reply(nextId_)["result"];
    }
    // Sends a call and returns its id without waiting for its answer (one answered later).
    int Send(const std::string& method, const Json::Value& params) {
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        return nextId_;
    }
    // A method answered later from a fake's thread (a device HTTP connect): the component thread is
    // pumped while `waiting()` says that thread still works, and once after (5 s at most).
    template <class Waiting>
    Json::Value CallWhile(const std::string& method, const Json::Value& params, Waiting waiting) {
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (texts_.Reply(nextId_).isNull() && std::chrono::steady_clock::now() < end) {
            // Asked before pumping on purpose: if the thread finishes after this line, the next
            // round still pumps. If it had already finished, the Pump below collects its last task
            // before the loop ends. The other order could miss an answer handed over in between.
            const bool working = waiting();
            Pump();
            if (!working) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Null when the five seconds ran out or the thread ended without an answer.
        return texts_.Reply(nextId_)["result"];
    }

    // The page events sent so far, as (event, params).
    std::vector<Json::Value> Events(const std::string& name = "") {
        std::vector<Json::Value> events;
        for (const Json::Value& text : Texts()) {
            // An empty name selects every event. Texts without an "event" member are passed over,
            // and isObject comes first because isMember may only be asked of an object.
            if (text.isObject() && text.isMember("event") && (name.empty() || text["event"] == name)) {
                events.push_back(text);
            }
        }
        return events;
    }
    std::vector<int> States(const std::string& name) {
        std::vector<int> states;
        for (const Json::Value& event : Events(name)) {
            // JsonCpp turns a missing value into 0, so an event without a state looks the same as
            // state 0.
            states.push_back(event["params"]["state"].asInt());
        }
        return states;
    }
    void ClearTexts() { texts_.Clear(); }
    // The id of the last Call, and the answer sent to an id so far (null: none yet).
    int LastCallId() const { return nextId_; }
    Json::Value ReplyTo(int id) const { return texts_.Reply(id); }
    std::vector<Json::Value> Texts() { return texts_.Parsed(); }
    std::vector<std::string> LibraryCalls() { return PlayLibraryFake::Instance().Calls(); }

    ComponentContext context_{};
    LiveFakes fakes_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> deviceWorker_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerSet_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamPlayerSet> livePlayerSet_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    Foundation::CSignal2<int, HDC, bool> viewDraw_;
    Foundation::CSignal2<int, int> creatingButton_;
    Foundation::CSignal1<unsigned int> preLogout_;
    Foundation::CSignal1<unsigned int> disconnect_;
    Foundation::CSignal0<> commonComExit_;
    Foundation::CSignal0<> remoteComExit_;

  private:
    void OnPageText(const char* text) {
        // A text from another thread is counted but still stored, so a test can check its content
        // and its thread separately.
        if (std::this_thread::get_id() != hostThread_) {
            ++offThreadTexts_;
        }
        texts_.Add(text);
    }

  protected:
    // Page texts sent from a thread other than the component thread (the test's own).
    std::atomic<int> offThreadTexts_{0};

  private:
    std::thread::id hostThread_ = std::this_thread::get_id();

    // Members are destroyed in reverse order, so the tasks and texts below go before the
    // registries. The destructor body therefore releases the objects while all of these are still
    // alive.
    Foundation::CHostRegistries registries_;
    Foundation::CSignal0<> interfaceInstantiation_;
    Foundation::CSignal0<> implComLoaded_;
    Foundation::CSignal0<> pluginInitialized_;
    HostTesting::TaskQueue tasks_;
    HostTesting::PageTexts texts_;
    int nextId_ = 0;
};

}  // namespace PlayersTesting
