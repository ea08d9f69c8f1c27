// The control on the message path: requests through PostMessage, replies and events through the
// page's functions, work from other threads through the control's window, and its own interfaces.
#include <gtest/gtest.h>

#include <thread>

#include "framework/Any.h"
#include "framework/CComMethod.h"
#include "framework/CTask.h"
#include "framework/ComponentHelpers.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "hosts/pagehost/tests/BrowserDriver.h"
#include "interfaces/IAdaptorSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "platform/com/Utf16.h"

namespace Pagehost::testing {
namespace {

namespace com = platform::com;

// A component's page methods and what it saw of the host.
struct Component {
    int Add(int a, int b) { return a + b; }
    // Counts its calls, so that a test can tell a request that was refused from one that ran and
    // got no result back.
    int Twice(int value) {
        ++twiced;
        return value * 2;
    }
    bool Quiet(const char*) { return true; }
    void Fired() { ++fired; }
    // Each text is copied into a std::string, so the pointer need not outlive the call.
    void Forward(const char* text) { forwarded.push_back(text); }
    // The adaptor's part: it fills its slot when the host instantiates the interfaces.
    void FillAdaptor() { adaptor->ForwardPageEvent.bind(this, &Component::Forward); }
    // Empty until the adaptor test sets it. FillAdaptor goes through this pointer, so the set must
    // be there before the window is created and the signal fires.
    Foundation::CSharedPtr<Partsdeck::IAdaptorSet> adaptor;
    int fired = 0;
    int twiced = 0;
    std::vector<std::string> forwarded;
};

// Each test starts with a fresh driver and one control that has no window yet. Activate is left to
// the tests because some must register interfaces or connect signals before the components are
// loaded.
class PagehostControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plugin_ = browser_.CreateControl();
        ASSERT_TRUE(plugin_);
    }
    // Reaches the class behind IPlugin for calls that the page's interface does not offer here,
    // such as Uninitialize, IsStopped and Context. The cast needs the real object in this process,
    // not a proxy for it.
    CPlugin& Control() { return BrowserDriver::Control(plugin_.Get()); }
    const ComponentContext& Context() { return Control().Context(); }
    // S_OK and a true answer mean just that the text was taken. Text that is not JSON gets the
    // same answer, so a test must look at the listener to learn what became of a request.
    void Post(const std::string& text) {
        VariantBool answer = 0;
        EXPECT_EQ(plugin_->PostMessage(com::Utf8ToUtf16(text), &answer), com::S_OK);
        EXPECT_EQ(answer, com::kVariantTrue);
    }

    // Declared before plugin_ and so destroyed after it: the control gives back its count while
    // the driver's module still exists.
    BrowserDriver browser_;
    ComPtr<IPlugin> plugin_;
    Component component_;
};

TEST_F(PagehostControlTest, UnregisteredMethodGetsTheErrorReplyLaterThroughTheWindow) {
    // The window must exist first because it carries the reply. Further down the test calls
    // Uninitialize itself, not Deactivate, which would destroy that window.
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    // After the window's uninitialization nothing is registered at all, and requests are still
    // answered until the control goes.
    Control().Uninitialize();
    EXPECT_TRUE(Control().IsStopped());
    auto message = browser_.Listen(plugin_.Get(), u"message");
    Post(R"({"method":"NoSuchMethod","params":{},"id":7})");
    // Not during PostMessage: the reply waits for message 1129.
    EXPECT_EQ(message->CallCount(), 0u);
    browser_.Pump();
    // An ASSERT and not an EXPECT: with no reply the test has to stop here, before Texts()[0]
    // reads past the end.
    ASSERT_EQ(message->CallCount(), 1u);
    Json::Value reply = BrowserDriver::Parse(message->Texts()[0]);
    EXPECT_EQ(reply["ExceptionCode"], 1);
    EXPECT_EQ(reply["id"], 7);
    // Two members mean ExceptionCode and id and nothing else, so an error reply carries no
    // "result".
    EXPECT_EQ(reply.size(), 2u);
}

TEST_F(PagehostControlTest, RegisteredMethodRepliesThroughTheWindow) {
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    // The texts "a" and "b" tie the members of "params" to the arguments of Add by name, so the
    // request below gives 2 + 3 = 5.
    Context().RegisterMethod("Add", 0, Foundation::MakeComMethod(&component_, &Component::Add, "a", "b"));
    auto message = browser_.Listen(plugin_.Get(), u"message");
    Post(R"({"method":"Add","params":{"a":2,"b":3},"id":11})");
    EXPECT_EQ(message->CallCount(), 0u);
    browser_.Pump();
    ASSERT_EQ(message->CallCount(), 1u);
    const auto call = message->Calls()[0];
    // Member 0 is automation's default member, which is how a script function object is called
    // when no method name is given.
    EXPECT_EQ(call.member, 0);
    EXPECT_EQ(call.locale, com::LOCALE_SYSTEM_DEFAULT);
    EXPECT_EQ(call.flags, com::DISPATCH_METHOD);
    Json::Value reply = BrowserDriver::Parse(message->Texts()[0]);
    EXPECT_EQ(reply["result"], 5);
    EXPECT_EQ(reply["id"], 11);
}

// Add is registered, so the first request could be answered with 5; its silence comes from the
// missing id alone. The second shows that a failed call without an id is not reported either.
TEST_F(PagehostControlTest, RequestsThatGetNoReply) {
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    Context().RegisterMethod("Add", 0, Foundation::MakeComMethod(&component_, &Component::Add, "a", "b"));
    auto message = browser_.Listen(plugin_.Get(), u"message");
    const char* silent[] = {
        R"({"method":"Add","params":{"a":2,"b":3}})",    // no id
        R"({"method":"Add","params":{"a":"x","b":3}})",  // no id, and the types do not fit
        "not json at all",                               // not a request
    };
    // All the texts are posted before the one Pump, so the zero count below covers every one of
    // them.
    for (const char* text : silent) {
        Post(text);
    }
    browser_.Pump();
    EXPECT_EQ(message->CallCount(), 0u);
}

// Arguments are matched by name and type, not just by count: "abc" is not turned into a number,
// and "values" does not pass for "value".
TEST_F(PagehostControlTest, ParamsThatFitNoOverloadGetTheErrorReplyAndCallNothing) {
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    Context().RegisterMethod("Twice", 0, Foundation::MakeComMethod(&component_, &Component::Twice, "value"));
    auto message = browser_.Listen(plugin_.Get(), u"message");
    Post(R"({"method":"Twice","params":{"value":"abc"},"id":21})");  // a text for a number
    Post(R"({"method":"Twice","params":{"values":4},"id":22})");     // the right count, another name
    browser_.Pump();
    ASSERT_EQ(message->CallCount(), 2u);
    // Replies come in the order of the requests, so reply 0 has id 21 and reply 1 has id 22.
    for (int i = 0; i < 2; ++i) {
        Json::Value reply = BrowserDriver::Parse(message->Texts()[i]);
        EXPECT_EQ(reply["ExceptionCode"], 1);
        EXPECT_EQ(reply["id"], 21 + i);
        EXPECT_EQ(reply.size(), 2u);
    }
    // Had "abc" been read as 0, or the missing value been filled in with 0, Twice would have run
    // and this count would not be zero.
    EXPECT_EQ(component_.twiced, 0);
}

// Of the three entries under one name, the first fits {"value":21}: the second also wants "b" and
// the third calls its argument "other". Twice(21) gives 42, while Add with a zero for "b" would
// give 21, so the result tells which one ran.
TEST_F(PagehostControlTest, MessagePathTakesTheFirstRegisteredOverload) {
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    Context().RegisterMethod("Pick", 0, Foundation::MakeComMethod(&component_, &Component::Twice, "value"));
    Context().RegisterMethod("Pick", 4,
                             Foundation::MakeComMethod(&component_, &Component::Add, "value", "b"));
    Context().RegisterMethod("Pick", 4, Foundation::MakeComMethod(&component_, &Component::Twice, "other"));
    auto message = browser_.Listen(plugin_.Get(), u"message");
    Post(R"({"method":"Pick","params":{"value":21},"id":1})");
    browser_.Pump();
    ASSERT_EQ(message->CallCount(), 1u);
    EXPECT_EQ(BrowserDriver::Parse(message->Texts()[0])["result"], 42);
}

TEST_F(PagehostControlTest, EventsFromAnotherThreadArePostedNotCalledAcross) {
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    auto message = browser_.Listen(plugin_.Get(), u"message");
    const std::string event = R"({"event":"Worker","params":{"text":"caf\u00e9 \u65e5"}})";
    std::thread worker([&] { Context().SendPageText(event.c_str()); });
    // After the join SendPageText has surely returned, so the zero count that follows means the
    // event was queued, not that the worker was slow.
    worker.join();
    EXPECT_EQ(message->CallCount(), 0u);
    browser_.Pump();
    ASSERT_EQ(message->CallCount(), 1u);
    EXPECT_EQ(message->Calls()[0].thread, platform::ThreadMessages::currentThreadId());
    EXPECT_EQ(message->Texts()[0], event);

    // On the main thread an event is called at once.
    Context().SendPageText("{\"event\":\"Main\"}");
    EXPECT_EQ(message->CallCount(), 2u);
}

TEST_F(PagehostControlTest, ListenerCallsKeepTheArgumentOrderAndTypes) {
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    auto listener = browser_.Listen(plugin_.Get(), u"positions");
    const char* first = "one";
    // These two bytes are one letter in UTF-8; the listener must get it as the single UTF-16 unit
    // 00E9.
    const char* second = "t\xC3\xA9";
    double real = 2.5;
    std::int64_t realBits = 0;
    // Copies the bits of the double into the integer field. A plain conversion would turn 2.5 into
    // 2.
    std::memcpy(&realBits, &real, sizeof(real));
    // Each entry is a value and the number of its type. Values are cut to the width of the type:
    // 0x1FFFF as type 3 keeps its low 16 bits, 0xFFFF, which is -1, and -1 as type 6 becomes
    // 0xFFFFFFFF. The unknown type 99 arrives as an empty argument and is not dropped, so later
    // positions would not shift.
    PageListenerArg args[] = {
        {reinterpret_cast<std::intptr_t>(first), 12},
        {reinterpret_cast<std::intptr_t>(second), 13},
        {0x1FFFF, 3},
        {-1, 6},
        {realBits, 10},
        {1, 11},
        {5, 99},
    };
    Context().InvokePageListener("positions", args, 7);
    ASSERT_EQ(listener->CallCount(), 1u);
    const auto call = listener->Calls()[0];
    ASSERT_EQ(call.args.size(), 7u);
    EXPECT_EQ(call.args[0].AsText(), u"one");
    EXPECT_EQ(call.args[1].AsText(), u"t\u00e9");
    EXPECT_EQ(call.args[2].Type(), com::VT_I2);
    EXPECT_EQ(call.args[2].AsI2(), -1);
    EXPECT_EQ(call.args[3].Type(), com::VT_UI4);
    EXPECT_EQ(call.args[3].AsUI4(), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(call.args[4].AsR8(), 2.5);
    EXPECT_EQ(call.args[5].AsBool(), com::kVariantTrue);
    EXPECT_EQ(call.args[6].Type(), com::VT_EMPTY);

    // From another thread the same call arrives later, through the window.
    std::thread worker([&] { Context().InvokePageListener("positions", args, 3); });
    worker.join();
    EXPECT_EQ(listener->CallCount(), 1u);
    browser_.Pump();
    ASSERT_EQ(listener->CallCount(), 2u);
    // Argument 1 is the text with the accented letter, so the posted path converts UTF-8 just as
    // the direct call does.
    EXPECT_EQ(listener->Calls()[1].args[1].AsText(), u"t\u00e9");

    // Unregistered names and more than ten arguments do nothing.
    PageListenerArg many[11] = {};
    Context().InvokePageListener("positions", many, 11);
    Context().InvokePageListener("nobody", args, 1);
    browser_.Pump();
    EXPECT_EQ(listener->CallCount(), 2u);
}

TEST_F(PagehostControlTest, SecondMessageFunctionReplacesTheFirstButPostedRepliesStillArrive) {
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    Context().RegisterMethod("Add", 0, Foundation::MakeComMethod(&component_, &Component::Add, "a", "b"));
    auto first = browser_.Listen(plugin_.Get(), u"message");
    // One reference is the test's own ComPtr and the other belongs to the control, which holds the
    // function while it is registered.
    EXPECT_EQ(first->References(), 2u);
    Post(R"({"method":"Add","params":{"a":1,"b":1},"id":1})");
    // The first reply is still in the queue at this point. It keeps the function that was
    // registered when its request was posted, so id 1 goes to the first listener and id 2 to the
    // second.
    auto second = browser_.Listen(plugin_.Get(), u"message");
    Post(R"({"method":"Add","params":{"a":2,"b":2},"id":2})");
    browser_.Pump();
    ASSERT_EQ(first->CallCount(), 1u);
    ASSERT_EQ(second->CallCount(), 1u);
    EXPECT_EQ(BrowserDriver::Parse(first->Texts()[0])["id"], 1);
    EXPECT_EQ(BrowserDriver::Parse(second->Texts()[0])["id"], 2);
    // Back to the test's own reference: the replaced entry and the delivered reply have both let
    // go of the function.
    EXPECT_EQ(first->References(), 1u);

    // A null function removes the entry.
    plugin_->AddEventListener(u"message", nullptr);
    EXPECT_EQ(second->References(), 1u);
}

TEST_F(PagehostControlTest, AdaptorTakesComponentEventsButNotReplies) {
    // Zero-filled means that the slots start empty. ForwardPageEvent is bound later by
    // FillAdaptor.
    component_.adaptor = Foundation::MakeZeroFilledShared<Partsdeck::IAdaptorSet>();
    Foundation::Any any(component_.adaptor);
    Context().RegisterInterface("", Foundation::TypeNameKey<Partsdeck::IAdaptorSet>(), &any);
    // This and the registration above must come before Activate, because the signal fires while
    // the window is being created and the control would otherwise find no filled adaptor.
    Foundation::ConnectHostSignal(&Context(), "InterfaceInstantiationSignal",
                                  fastdelegate::FastDelegate0<>(&component_, &Component::FillAdaptor));
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    auto message = browser_.Listen(plugin_.Get(), u"message");
    Context().SendPageText("{\"event\":\"E\"}");
    std::thread worker([&] { Context().SendPageText("{\"event\":\"F\"}"); });
    worker.join();
    // The worker's event may still be waiting in the queue, so the messages are run before the
    // forwarded texts are compared.
    browser_.Pump();
    EXPECT_EQ(component_.forwarded, (std::vector<std::string>{"{\"event\":\"E\"}", "{\"event\":\"F\"}"}));
    EXPECT_EQ(message->CallCount(), 0u);

    // With the adaptor still in place, the error reply goes to the page's "message" function: the
    // adaptor takes over events, not answers.
    Post(R"({"method":"Missing","params":{},"id":3})");
    browser_.Pump();
    EXPECT_EQ(message->CallCount(), 1u);
}

TEST_F(PagehostControlTest, TasksFromOtherThreadsRunOnTheMainThread) {
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    std::vector<platform::ThreadId> ran;
    // The tasks keep a plain pointer to this local object, so they have to run before the test
    // returns; the Pump below sees to that.
    struct Recorder {
        std::vector<platform::ThreadId>* ran;
        void Note() { ran->push_back(platform::ThreadMessages::currentThreadId()); }
    } recorder{&ran};
    std::thread worker([&] {
        // From another thread a result of 1 means that the task was accepted. It has not run yet,
        // as the empty list after the join shows.
        EXPECT_EQ(Context().RunTask(Foundation::MakeTask(&recorder, &Recorder::Note)), 1);
        EXPECT_TRUE(Context().RunAndReleaseTask(Foundation::MakeTask(&recorder, &Recorder::Note)));
    });
    worker.join();
    EXPECT_TRUE(ran.empty());
    browser_.Pump();
    // Two entries, both with this thread's id: one for RunTask and one for RunAndReleaseTask,
    // though both were called on the worker.
    EXPECT_EQ(ran, (std::vector<platform::ThreadId>(2, platform::ThreadMessages::currentThreadId())));
    EXPECT_EQ(Context().RunTask(Foundation::MakeTask(&recorder, &Recorder::Note)), 1);
    // The third entry is there without a Pump, because on the main thread RunTask runs the task
    // before it returns.
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(PagehostControlTest, WorkLeftForADestroyedWindowIsReleasedWithTheControl) {
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    auto message = browser_.Listen(plugin_.Get(), u"message");
    int released = 0;
    struct Counting : Foundation::ITask {
        int* released;
        explicit Counting(int* r) : released(r) {}
        // The comma operator records the failure first and then yields true, since the function
        // has to return a bool.
        bool Run() override { return ADD_FAILURE() << "ran after the window went", true; }
        // The task deletes itself, so it must come from new, and whoever holds it must call
        // Release once and not touch it again.
        bool Release() override {
            ++*released;
            delete this;
            return true;
        }
    };
    std::thread worker([&] {
        // The raw pointer hands the task over to the control, and nothing in the test deletes it.
        Context().RunTask(new Counting(&released));
        Context().SendPageText("{}");
    });
    worker.join();
    // The page takes the control down before its queue was run.
    message.Reset();
    // The order matters: the window goes first while its queue still holds the task and the text,
    // and then the last reference to the control is dropped.
    browser_.Deactivate(plugin_.Get());
    plugin_.Reset();
    // Exactly one release: 0 would be a leak and 2 a second delete. The check stands before the
    // Pump, so the release has to come from the control's end and not from a message that was run.
    EXPECT_EQ(released, 1);
    browser_.Pump();
}

TEST_F(PagehostControlTest, StartAndStopSignalsInOrder) {
    // All the probes write to this one list, so it shows the order across different signals and
    // not just that each of them fired.
    std::vector<std::string> seen;
    struct Probe {
        std::vector<std::string>* seen;
        std::string name;
        void Fire() { seen->push_back(name); }
        void Window(HWND window) { seen->push_back(name + (window != nullptr ? "(window)" : "(null)")); }
    };
    // The delegates keep the address of each Probe. Holding them through unique_ptr leaves those
    // addresses unchanged when the vector grows; probes stored by value would move.
    std::vector<std::unique_ptr<Probe>> probes;
    for (const char* name :
         {"InterfaceInstantiationSignal", "TimerStartupSignal", "ImplComLoaded", "TimerStopSignal",
          "BusinessThreadStopSignal", "commonComExitSignal", "localFuncOPExitSignal", "remoteComExitSignal",
          "remoteDeviceExitSignal", "ImplComPreRelease"}) {
        probes.push_back(std::make_unique<Probe>(Probe{&seen, name}));
        Foundation::ConnectHostSignal(&Context(), name,
                                      fastdelegate::FastDelegate0<>(probes.back().get(), &Probe::Fire));
    }
    // Connected apart from the loop because this signal passes the window, which the probe notes
    // as "(window)" or "(null)".
    probes.push_back(std::make_unique<Probe>(Probe{&seen, "pluginViewCreate"}));
    Foundation::ConnectHostSignal(&Context(), "pluginViewCreate",
                                  fastdelegate::FastDelegate1<HWND>(probes.back().get(), &Probe::Window));
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    // The whole list is compared, so an extra, missing or repeated signal fails as well as a wrong
    // order. The view signal comes last, when the components are loaded and the window exists.
    EXPECT_EQ(seen, (std::vector<std::string>{"InterfaceInstantiationSignal", "TimerStartupSignal",
                                              "ImplComLoaded", "pluginViewCreate(window)"}));
    // Drops the start signals, so that the next comparison holds just what Deactivate fires.
    seen.clear();
    browser_.Deactivate(plugin_.Get());
    EXPECT_EQ(seen,
              (std::vector<std::string>{"TimerStopSignal", "BusinessThreadStopSignal", "commonComExitSignal",
                                        "localFuncOPExitSignal", "remoteComExitSignal",
                                        "remoteDeviceExitSignal", "ImplComPreRelease"}));
    EXPECT_TRUE(Control().IsStopped());
}

TEST_F(PagehostControlTest, ResizeOfTheWindowFiresTheNewClientSize) {
    std::vector<std::vector<float>> sizes;
    struct Sizes {
        std::vector<std::vector<float>>* sizes;
        void Fire(float l, float t, float w, float h) { sizes->push_back({l, t, w, h}); }
    } recorder{&sizes};
    Foundation::ConnectHostSignal(
        &Context(), "pluginViewResize",
        fastdelegate::FastDelegate4<float, float, float, float>(&recorder, &Sizes::Fire));
    HWND window = browser_.Activate(plugin_.Get());
    ASSERT_NE(window, nullptr);
    // Forgets sizes reported while the window was being created; what follows must come from the
    // move.
    sizes.clear();
    platform::Windows::move(window, 0, 0, 640, 480, false);
    // Stops the test when nothing was reported, because back() on an empty vector is undefined.
    // The last entry is compared, so more than one report for a single move is allowed.
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), (std::vector<float>{0, 0, 640, 480}));
}

TEST_F(PagehostControlTest, CapabilitiesSafetyAndTheDualInterface) {
    VariantBool answer = 0;
    plugin_->ConfirmSupportCapability(u"MethodCallExceptionCode", &answer);
    EXPECT_EQ(answer, com::kVariantTrue);
    // Capability names are compared with case, unlike the method names given to GetIDsOfNames
    // below, which are found in any case.
    plugin_->ConfirmSupportCapability(u"methodcallexceptioncode", &answer);
    EXPECT_EQ(answer, com::kVariantFalse);
    EXPECT_EQ(plugin_->DestoryATLThread(), com::S_OK);

    ComPtr<com::IObjectSafety> safety;
    ASSERT_EQ(plugin_->QueryInterface(com::IID_IObjectSafety, safety.Out()), com::S_OK);
    std::uint32_t supported = 0;
    std::uint32_t enabled = 0;
    safety->GetInterfaceSafetyOptions(IID_IPlugin, &supported, &enabled);
    EXPECT_EQ(supported, com::INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    EXPECT_EQ(enabled, com::INTERFACESAFE_FOR_UNTRUSTED_DATA);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPlugin, 3, 3), com::S_OK);

    // Late bound, with a named argument: AddEventListener(eventHandler := f, eventName := "message").
    std::vector<DispId> ids(2);
    ASSERT_EQ(plugin_->GetIDsOfNames(com::kNullGuid, {u"addEventListener", u"confirmsupportcapability"}, 0,
                                     ids.data()),
              com::S_OK);
    EXPECT_EQ(ids, (std::vector<DispId>{IPlugin::kAddEventListener, IPlugin::kConfirmSupportCapability}));
    auto listener = ComPtr<RecordingListener>::Adopt(RecordingListener::Make());
    com::DispParams named;
    // Argument and id are paired by index: the function goes to parameter 1 and the text to
    // parameter 0, the reverse of the order in which they stand in the declaration.
    named.args = {com::Variant::Dispatch(listener.Get()), com::Variant::Text(u"message")};
    named.namedIds = {1, 0};
    EXPECT_EQ(
        plugin_->Invoke(IPlugin::kAddEventListener, com::kNullGuid, 0, com::DISPATCH_METHOD, named, nullptr),
        com::S_OK);
    // Three holders: the test's ComPtr, the variant in "named", which is still alive, and the
    // control's new entry.
    EXPECT_EQ(listener->References(), 3u);

    com::DispParams positional =
        com::DispParams::Positional({com::Variant::Text(u"MethodCallExceptionCode")});
    com::Variant result;
    EXPECT_EQ(plugin_->Invoke(IPlugin::kConfirmSupportCapability, com::kNullGuid, 0, com::DISPATCH_METHOD,
                              positional, &result),
              com::S_OK);
    // What a direct caller gets through the answer pointer comes back to a late-bound caller as
    // the return value.
    EXPECT_EQ(result.AsBool(), com::kVariantTrue);
    // One argument is the right count for PostMessage, so the number in place of a text is what
    // fails here. The empty list further down fails on the count.
    com::DispParams wrong = com::DispParams::Positional({com::Variant::I4(1)});
    EXPECT_EQ(plugin_->Invoke(IPlugin::kPostMessage, com::kNullGuid, 0, com::DISPATCH_METHOD, wrong, &result),
              com::DISP_E_TYPEMISMATCH);
    com::DispParams none;
    EXPECT_EQ(plugin_->Invoke(IPlugin::kPostMessage, com::kNullGuid, 0, com::DISPATCH_METHOD, none, &result),
              com::DISP_E_BADPARAMCOUNT);
}

TEST_F(PagehostControlTest, ComponentsFileSetIsFilledAtWindowCreation) {
    auto set = Foundation::MakeZeroFilledShared<Partsdeck::ILocalFileSystemSet>();
    Foundation::Any any(set);
    Context().RegisterInterface("", Foundation::TypeNameKey<Partsdeck::ILocalFileSystemSet>(), &any);
    ASSERT_NE(browser_.Activate(plugin_.Get()), nullptr);
    // Reads the set as a plain array of delegates, which rests on its slots lying one after
    // another, each as large as a FastDelegate0.
    const auto* slots = reinterpret_cast<const fastdelegate::FastDelegate0<>*>(set.get());
    for (int i = 0; i < 13; ++i) {
        // Slot 2 must stay empty and the other twelve must be filled, so both a missed slot and a
        // needless one fail.
        EXPECT_EQ(slots[i].empty(), i == 2) << "slot " << i;
    }
    // A call through a filled slot, to show that it is bound to the right function: the driver was
    // made without a folder, so the host folder is its own.
    EXPECT_EQ(std::string(set->GetHostFolder()), browser_.Folder().string());
}

TEST_F(PagehostControlTest, ControlCountsWithTheModuleWhileItLives) {
    // The one count is the control made in SetUp. No window has been created, so the object alone
    // is what keeps the module in use.
    EXPECT_EQ(browser_.Module().LockCount(), 1);
    ComPtr<IPlugin> second = browser_.CreateControl();
    EXPECT_EQ(browser_.Module().LockCount(), 2);
    second.Reset();
    plugin_.Reset();
    EXPECT_EQ(browser_.Module().LockCount(), 0);
    ComPtr<com::IUnknown> aggregated;
    // Stands in for an outer object and merely has to be non-null. It is no COM object, so
    // creation must be refused before anything is called through it.
    com::IUnknown* outer = reinterpret_cast<com::IUnknown*>(&component_);
    EXPECT_EQ(com::ClassObjects::CreateInstance(CLSID_Plugin, outer, com::IID_IUnknown, aggregated.Out()),
              com::CLASS_E_NOAGGREGATION);
    // The refused creation leaves no count behind; one left over would keep the server from ever
    // ending.
    EXPECT_EQ(browser_.Module().LockCount(), 0);
}

}  // namespace
}  // namespace Pagehost::testing
