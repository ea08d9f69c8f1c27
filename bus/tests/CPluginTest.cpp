// The bus plugin with its page path, its components, its video window and its teardown. The test's
// main thread is the component thread, as the launcher's is.
#include "bus/CPlugin.h"
#include "framework/LocalPath.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bus/CPageCallRounds.h"
#include "bus/DebugLog.h"
#include "bus/HublineExports.h"
#include "framework/CTask.h"
#include "framework/ModuleManager.h"
#include "platform/FileDialogs.h"
#include "platform/MessageNumbers.h"
#include "platform/MessageQueue.h"
#include "platform/RunFolder.h"
#include "platform/Sound.h"
#include "platform/ThreadMessages.h"
#include "platform/Windows.h"

// The tests call the exports directly, and HublineExports.h gives only their types and names, so
// they are declared here.
PP_EXPORT IPlugin* CreatePlugin(const PluginCallbacks* callbacks);
PP_EXPORT void DestroyPlugin(IPlugin* plugin);

namespace {

namespace fs = std::filesystem;
using platform::ThreadMessages;
using platform::Windows;

// Receives what the plugin sends; several threads may call it, never two at once.
class SendRecorder {
  public:
    // One send as it arrived. The text is copied and the length read during the call, so a record
    // stays valid after the sender has let its buffer go.
    struct Sent {
        int isBinary;
        std::string text;
        int length;
        platform::ThreadId thread;
    };

    void Send(int isBinary, const char* text, int* length) {
        // Counts the senders inside before lock_ is taken. Taking the lock first would line the
        // senders up here and hide the very overlap that is looked for.
        if (inside_.fetch_add(1) != 0) {
            overlapped_.store(true);
        }
        // Long enough for another sender to run into this one if the plugin let it.
        std::this_thread::yield();
        {
            std::lock_guard<std::mutex> guard(lock_);
            sent_.push_back(Sent{isBinary, text, *length, ThreadMessages::currentThreadId()});
        }
        inside_.fetch_sub(1);
    }
    // The delegate holds a pointer to this recorder, so the recorder has to outlive each plugin
    // made with it.
    PluginCallbacks Callbacks() {
        PluginCallbacks callbacks;
        callbacks.send.bind(this, &SendRecorder::Send);
        return callbacks;
    }
    // Gives a copy made under the lock, so that a test can walk through it while other threads
    // still send.
    std::vector<Sent> Sent_() {
        std::lock_guard<std::mutex> guard(lock_);
        return sent_;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const Sent& each : Sent_()) {
            texts.push_back(each.text);
        }
        return texts;
    }
    bool Overlapped() const { return overlapped_.load(); }

  private:
    std::mutex lock_;
    std::vector<Sent> sent_;
    std::atomic<int> inside_{0};
    std::atomic<bool> overlapped_{false};
};

// The folder the plugins scan: two test components and the version file, made once per process.
class ComponentFolder {
  public:
    // The first call copies the components and sets the host folder, so it must come before the
    // first plugin is made; the fixture's SetUp sees to that.
    static ComponentFolder& Instance() {
        static ComponentFolder folder;
        return folder;
    }
    const fs::path& path() const { return path_; }

    // Lines "<what>" of one component since the last reset, without the thread.
    std::vector<std::string> Journal(const char* component) { return Lines(component, false); }
    std::vector<std::string> JournalWithThreads(const char* component) { return Lines(component, true); }
    // Empties both components' journals, so that a test finds in them only what its later steps
    // caused. The libraries are opened first, as there may be no plugin yet that has loaded them.
    void Reset() {
        Open();
        for (void* handle : {a_, b_}) {
            auto reset = reinterpret_cast<void (*)()>(::dlsym(handle, "TestComponentReset"));
            if (reset != nullptr) {
                reset();
            }
        }
    }
    // dlsym gives an untyped address, so R and the argument types must match the exported function
    // exactly, and the name must be one that the component exports. A string literal is passed as
    // const char*. A component name other than "A" means B.
    template <class R, class... A>
    R Call(const char* component, const char* function, A... arguments) {
        Open();
        void* handle = std::string(component) == "A" ? a_ : b_;
        auto called = reinterpret_cast<R (*)(A...)>(::dlsym(handle, function));
        return called(arguments...);
    }
    // dlopen of a file that is already loaded gives the same instance, so the journal read through
    // these handles is the one that a plugin's components write. The handles are not closed: the
    // journals can still be read once the plugin is gone.
    void Open() {
        if (a_ == nullptr) {
            a_ = ::dlopen((path_ / "ComponentA.so").c_str(), RTLD_NOW);
            b_ = ::dlopen((path_ / "ComponentB.so").c_str(), RTLD_NOW);
        }
    }

  private:
    ComponentFolder() {
        fs::copy_file(TEST_COMPONENT_A, path_ / "ComponentA.so");
        fs::copy_file(TEST_COMPONENT_B, path_ / "ComponentB.so");
        std::ofstream(path_ / "plugin.data") << "\"version\":\"3.0.0.1\"\n";
        // The host folder and the log path are set for the whole process, not for one plugin,
        // which is why they are set here once and not in each test.
        ModuleManager::Instance().SetHostFolder(path_.string());
        SetDebugLogPath((path_ / "bus.log").string());
    }

    std::vector<std::string> Lines(const char* component, bool withThreads) {
        Open();
        void* handle = std::string(component) == "A" ? a_ : b_;
        auto journal = reinterpret_cast<const char* (*)()>(::dlsym(handle, "TestComponentJournal"));
        std::vector<std::string> lines;
        if (journal == nullptr) {
            return lines;
        }
        std::istringstream text(journal());
        for (std::string line; std::getline(text, line);) {
            // Drops what stands before the first colon, and without threads also the last "@" and
            // what follows: "x:Stop@7" gives "Stop@7" or "Stop". A line without a colon stays
            // whole, because npos + 1 is 0.
            std::string body = line.substr(line.find(':') + 1);
            lines.push_back(withThreads ? body : body.substr(0, body.rfind('@')));
        }
        return lines;
    }

    const platform::RunFolder own_{"plugin-test"};
    // Refers into own_, so own_ has to be declared before it.
    const fs::path& path_ = own_.Path();
    void* a_ = nullptr;
    void* b_ = nullptr;
};

std::string Reply(int id, const char* result) {
    // The styled writer's layout of {"id": id, "result": result}.
    return "{\n   \"id\" : " + std::to_string(id) + ",\n   \"result\" : " + result + "\n}\n";
}

// params is JSON text already, and nothing is escaped here: a method or params with a stray quote
// would make a request that does not parse.
std::string Request(const std::string& method, const std::string& params, int id) {
    return "{\"method\":\"" + method + "\",\"params\":" + params + ",\"id\":" + std::to_string(id) + "}";
}

int Post(IPlugin* plugin, const std::string& text) {
    int length = static_cast<int>(text.size());
    return plugin->PostMessage(0, text.c_str(), &length);
}

// The launcher's loop: tasks run and are released, other messages go to their windows.
int RunTaskLoop() {
    platform::Message message;
    // get ends the loop at the quit message, whose wParam becomes the loop's result.
    while (ThreadMessages::get(message)) {
        if (message.number == CPlugin::kRunTaskMessage) {
            // The task travels as a pointer in lParam, and the loop that takes the message runs it
            // and then lets it go. A null pointer is dropped here and does not go on to a window.
            auto* task = reinterpret_cast<Foundation::ITask*>(message.lParam);
            if (task != nullptr) {
                task->Run();
                task->Release();
            }
            continue;
        }
        ThreadMessages::dispatch(message);
    }
    return static_cast<int>(message.wParam);
}

// Runs the calling thread's loop until `work`, run on another thread, has finished and its quit
// message is reached.
void LoopWhile(const std::function<void()>& work) {
    // Taken here, because inside the lambda the current thread is the worker.
    const platform::ThreadId main = ThreadMessages::currentThreadId();
    // The queue must exist before the worker starts, or its quit message could find nowhere to go
    // and the loop below would not end.
    ThreadMessages::ensureQueue();
    std::thread other([&] {
        work();
        // Posted after the work, so that the tasks which the work has queued stand before it and
        // still run.
        ThreadMessages::post(main, platform::WM_QUIT, 0, 0);
    });
    RunTaskLoop();
    other.join();
}

// Delivers what is queued for the calling thread (hook events, posted tasks).
void Pump() {
    platform::Message message;
    // peek does not wait, so the pump ends as soon as the queue is empty; messages that arrive
    // later need another Pump.
    while (ThreadMessages::peek(message, platform::PeekMode::Remove)) {
        // On Windows a paint message comes back until its window is validated and a timer's keeps
        // coming, so going on might never empty the queue. The message is already removed and is
        // not delivered.
        if (message.number == platform::WM_PAINT || message.number == platform::WM_TIMER) {
            break;
        }
        if (message.number == CPlugin::kRunTaskMessage && message.lParam != 0) {
            auto* task = reinterpret_cast<Foundation::ITask*>(message.lParam);
            task->Run();
            task->Release();
            continue;
        }
        ThreadMessages::dispatch(message);
    }
}

struct ChromeWindows {
    HWND top;
    HWND render;
    HWND compositor;
};

// Builds a browser window of another program with its page window and compositor as children,
// which is what the plugin has to find. The default is 1000 by 800 with its corner at (100, 50).
ChromeWindows MakeChrome(const std::string& title, platform::Rect screen = {100, 50, 1100, 850}) {
    platform::ForeignWindowSpec top;
    top.className = "Chrome_WidgetWin_1";
    top.title = title;
    top.processName = "chrome";
    top.rect = screen;
    ChromeWindows made{};
    made.top = Windows::createForeign(top);
    platform::ForeignWindowSpec render;
    render.className = "Chrome_RenderWidgetHostHWND";
    render.processName = "chrome";
    render.parent = made.top;
    // Relative to the parent: the page starts 80 below the browser's top edge, so with the default
    // rectangle its screen corner is (100, 130).
    render.rect = {0, 80, screen.width(), screen.height()};
    // The copy takes over the process name, the parent and the rectangle, so the two children
    // cover the same area and differ in their class name alone.
    platform::ForeignWindowSpec compositor = render;
    compositor.className = "Intermediate D3D Window";
    // A new child goes on top: the compositor made first follows the page window in Z order.
    made.compositor = Windows::createForeign(compositor);
    made.render = Windows::createForeign(render);
    return made;
}

platform::Rect RectOf(HWND window) {
    platform::Rect rect;
    Windows::windowRect(window, rect);
    return rect;
}

// Gives each test an empty set of windows, dialogs and sounds and takes care of at most one
// plugin, the one in plugin_. A test that ends this plugin itself must set plugin_ to null, or
// TearDown would destroy it a second time.
class CPluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Some tests put another thread in the component thread's place; this makes the test's own
        // thread the component thread again.
        ThreadMessages::clearMainThreadOverride();
        ThreadMessages::ensureQueue();
        ComponentFolder::Instance().Reset();
        Windows::resetForTests();
        platform::FileDialogs::reset();
        platform::Sound::reset();
    }
    void TearDown() override {
        // The plugin goes before the windows are reset and the thread override is cleared, so that
        // its teardown still finds its video window and the component thread it worked with.
        if (plugin_ != nullptr) {
            DestroyPlugin(plugin_);
        }
        Windows::resetForTests();
        ThreadMessages::clearMainThreadOverride();
    }

    CPlugin* Make() {
        // The cast gives the tests the methods that IPlugin does not have, such as Initialize,
        // VideoWindow and Context.
        plugin_ = static_cast<CPlugin*>(CreatePlugin(&callbacksHolder_));
        return static_cast<CPlugin*>(plugin_);
    }
    // Ends the plugin here; the test no longer owns it.
    void Destroy() {
        DestroyPlugin(plugin_);
        plugin_ = nullptr;
    }

    // Must stand before callbacksHolder_, whose initializer binds the delegate to it.
    SendRecorder sent_;
    PluginCallbacks callbacksHolder_ = sent_.Callbacks();
    IPlugin* plugin_ = nullptr;
};

TEST_F(CPluginTest, PostedTextIsDispatchedOnTheMainThreadAndAnsweredThroughSend) {
    CPlugin* plugin = Make();
    const std::string request =
        R"({"method":"ConfirmSupportCapability","params":{"capability":"MethodCallExceptionCode"},"id":3})";
    int posted = 0;
    // The text is posted by a second thread while this one runs the loop, so the thread id checked
    // below tells where the call was dispatched and answered.
    LoopWhile([&] { posted = Post(plugin, request); });
    EXPECT_EQ(posted, 1);
    std::vector<SendRecorder::Sent> sent = sent_.Sent_();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].isBinary, 0);
    EXPECT_EQ(sent[0].text, Reply(3, "true"));
    // The length counts the text without its closing zero.
    EXPECT_EQ(sent[0].length, static_cast<int>(sent[0].text.size()));
    EXPECT_EQ(sent[0].thread, ThreadMessages::currentThreadId());
}

TEST_F(CPluginTest, HostMethodsAnswerOnTheMainThread) {
    CPlugin* plugin = Make();
    struct Case {
        std::string request;
        std::string reply;
    };
    // The calls are posted on the component thread, where a call with none before it runs at once,
    // so no loop is needed and the replies come in the order of the cases. CreatePluginWindow
    // answers false because this test makes no browser window.
    const Case cases[] = {
        {Request("ConfirmSupportCapability", R"({"capability":"Other"})", 4), Reply(4, "false")},
        {Request("SetScreenSize", R"({"width":10,"height":20})", 5), Reply(5, "true")},
        {Request("GetVersion", "{}", 6), Reply(6, "\"3.0.0.1\"")},
        {Request("NoticeInitializedSignal", "{}", 7), Reply(7, "true")},
        {Request("SetTabName", R"({"tabName":"Cameras"})", 8), Reply(8, "true")},
        {Request("OpenAudioFile", "{\"fileName\":\"" + Foundation::PageFileFolders().front() + "/alarm.wav\"}", 9),
         Reply(9, "true")},
        {Request("OpenAudioFile", R"({"fileName":"/etc/alarm.wav"})", 12), Reply(12, "false")},  // outside
        {Request("CreatePluginWindow", R"({"browser":"chrome"})", 10), Reply(10, "false")},
        {Request("NoSuchMethod", "{}", 11), "{\n   \"ExceptionCode\" : 1,\n   \"id\" : 11\n}\n"},
    };
    for (const Case& each : cases) {
        Post(plugin, each.request);
    }
    std::vector<std::string> texts = sent_.Texts();
    // A missing reply would shift all later ones, so the count is settled before they are compared
    // by index.
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], cases[i].reply) << cases[i].request;
    }
    // One sound for two requests: the file in the page's own folder was played, the one under /etc
    // was not.
    EXPECT_EQ(platform::Sound::log(), std::vector<std::string>{Foundation::PageFileFolders().front() + "/alarm.wav"});
}

TEST_F(CPluginTest, ParamsThatFitNoOverloadGetTheErrorReplyAndCallNothing) {
    CPlugin* plugin = Make();
    auto errorReply = [](int id) {
        return "{\n   \"ExceptionCode\" : 1,\n   \"id\" : " + std::to_string(id) + "\n}\n";
    };
    Post(plugin, Request("OpenAudioFile", R"({"fileName":5})", 21));         // a number for a text
    Post(plugin, Request("OpenAudioFile", R"({"fileNames":"a.wav"})", 22));  // the right count, another name
    Post(plugin, R"({"method":"OpenAudioFile","params":{"fileName":5}})");   // no id: no answer
    // Two replies for three requests, in the order of their ids; an error too is reported only to
    // a request that can be matched to its answer.
    EXPECT_EQ(sent_.Texts(), (std::vector<std::string>{errorReply(21), errorReply(22)}));
    EXPECT_TRUE(platform::Sound::log().empty());
}

TEST_F(CPluginTest, BinaryAndNullMessagesAreIgnored) {
    CPlugin* plugin = Make();
    int length = 3;
    EXPECT_EQ(plugin->PostMessage(1, "{}", &length), 0);
    EXPECT_EQ(plugin->PostMessage(0, nullptr, &length), 0);
    EXPECT_TRUE(sent_.Texts().empty());
}

TEST_F(CPluginTest, VersionWithoutFileIsAnEmptyText) {
    CPlugin* plugin = Make();
    fs::path file = ComponentFolder::Instance().path() / "plugin.data";
    // The folder serves the whole process, so the file is moved away and not deleted. It is needed
    // absent only while Post runs, and it is back before the checks, so that a failed ASSERT does
    // not leave later tests without it.
    fs::rename(file, file.string() + ".away");
    Post(plugin, Request("GetVersion", "{}", 2));
    fs::rename(file.string() + ".away", file);
    ASSERT_EQ(sent_.Texts().size(), 1u);
    EXPECT_EQ(sent_.Texts()[0], Reply(2, "\"\""));
}

TEST_F(CPluginTest, CreatePluginWindowLoadsComponentsAndFiresStartSignalsInOrder) {
    ChromeWindows chrome = MakeChrome("Camera page - Chromium");
    CPlugin* plugin = Make();
    // The tab name chooses the browser window: "Camera page" has to occur in the title "Camera
    // page - Chromium".
    Post(plugin, Request("SetTabName", R"({"tabName":"Camera page"})", 1));
    Post(plugin, Request("CreatePluginWindow", R"({"browser":"chrome"})", 2));
    EXPECT_EQ(sent_.Texts().back(), Reply(2, "true"));
    HWND video = plugin->VideoWindow();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(Windows::className(video), "dog");
    EXPECT_EQ(Windows::title(video), "videoShow");
    // For Chrome the video window is a pop-up owned by the browser's top window; for Firefox it is
    // a child instead.
    EXPECT_EQ(Windows::owner(video), chrome.top);
    EXPECT_NE(Windows::style(video) & platform::WS_POPUP, 0u);
    EXPECT_NE(Windows::style(chrome.compositor) & platform::WS_CLIPSIBLINGS, 0u);

    for (const char* component : {"A", "B"}) {
        std::vector<std::string> journal = ComponentFolder::Instance().Journal(component);
        std::vector<std::string> started;
        // Picks out the lines of the start sequence. Other lines, such as component B's
        // Authenticate(1), would break the exact comparison below and are checked by themselves.
        for (const std::string& line : journal) {
            if (line.rfind("InitModule", 0) == 0 || line.rfind("LoadImplObjects", 0) == 0 ||
                line.find("Signal") != std::string::npos || line == "ImplComLoaded" ||
                line.rfind("pluginViewCreate", 0) == 0) {
                started.push_back(line);
            }
        }
        // InitModule runs once per process: only the first plugin of this process sees it.
        if (!started.empty() && started.front().rfind("InitModule", 0) == 0) {
            EXPECT_EQ(started.front(), "InitModule(full)");
            // Taken out so that the rest compares equal whether or not an earlier test has already
            // started the components.
            started.erase(started.begin());
        }
        std::vector<std::string> expected{"LoadImplObjects()", "InterfaceInstantiationSignal",
                                          "TimerStartupSignal", "ImplComLoaded", "pluginViewCreate(window)"};
        EXPECT_EQ(started, expected) << component;
    }
    // Component B's authentication set is called with 1 after the instantiation signal and before the
    // timers start.
    std::vector<std::string> b = ComponentFolder::Instance().Journal("B");
    auto authenticated = std::find(b.begin(), b.end(), "Authenticate(1)");
    ASSERT_NE(authenticated, b.end());
    // The direct neighbours are compared, so a step put between the signals and the authentication
    // fails here even when the order is still right.
    EXPECT_EQ(*(authenticated - 1), "InterfaceInstantiationSignal");
    EXPECT_EQ(*(authenticated + 1), "TimerStartupSignal");
    // The host filled the file-system set that component A registered empty: every slot but 2.
    EXPECT_EQ(ComponentFolder::Instance().Call<int>("A", "TestComponentFileSetSlots"), 12);

    // A second call does nothing and answers true.
    Post(plugin, Request("CreatePluginWindow", R"({"browser":"chrome"})", 3));
    EXPECT_EQ(sent_.Texts().back(), Reply(3, "true"));
    // The same handle shows that the second call did not replace the window.
    EXPECT_EQ(plugin->VideoWindow(), video);
}

TEST_F(CPluginTest, SecondInitializeDoesNothing) {
    CPlugin* plugin = Make();
    EXPECT_TRUE(plugin->Initialize(nullptr));
    // Emptied between the two calls, so that the journal shows what the second one does, which has
    // to be nothing.
    ComponentFolder::Instance().Reset();
    EXPECT_TRUE(plugin->Initialize(nullptr));
    EXPECT_TRUE(ComponentFolder::Instance().Journal("A").empty());
}

TEST_F(CPluginTest, TasksAfterTheUninitializationAreOnlyReleased) {
    CPlugin* plugin = Make();
    ASSERT_TRUE(plugin->Initialize(nullptr));
    ComponentFolder::Instance().Reset();
    Destroy();
    std::vector<std::string> b = ComponentFolder::Instance().Journal("B");
    auto preRelease = std::find(b.begin(), b.end(), "ImplComPreRelease");
    ASSERT_NE(preRelease, b.end());
    // Compares just what comes after the pre-release step: a task handed over then is let go
    // without having run, and RunTask answers 0.
    EXPECT_EQ(std::vector<std::string>(preRelease + 1, b.end()),
              (std::vector<std::string>{"task released", "RunTask=0"}));
}

TEST_F(CPluginTest, ResizeVideoByDocPlacesThePopupOverTheRenderWindow) {
    // No tab name is set in this test, so a Chrome window with an unrelated title is accepted.
    ChromeWindows chrome = MakeChrome("Any - Chromium");
    CPlugin* plugin = Make();
    ASSERT_TRUE(plugin->CreatePluginWindow("chrome"));
    // Drops the start sequence, so that the journal below begins with the resize.
    ComponentFolder::Instance().Reset();
    HWND video = plugin->VideoWindow();
    platform::Rect render = RectOf(chrome.render);
    // Settles the corner on which the expected rectangles below are built: the browser's (100, 50)
    // plus the page's offset (0, 80).
    ASSERT_EQ(render.left, 100);
    ASSERT_EQ(render.top, 130);

    Post(plugin, Request("ResizeVideoByDoc", R"({"left":10,"top":20,"width":300,"height":200})", 4));
    EXPECT_EQ(sent_.Texts().back(), Reply(4, "true"));
    // The page's coordinates count from the page window, not from the browser's frame: 100 + 10 =
    // 110 and 130 + 20 = 150, then 300 wide to 410 and 200 high to 350.
    EXPECT_EQ(RectOf(video), (platform::Rect{110, 150, 410, 350}));
    EXPECT_TRUE(Windows::isVisible(video));
    std::vector<std::string> journal = ComponentFolder::Instance().Journal("A");
    // The components are told the size from the corner (0, 0), since they draw inside the video
    // window; its place on the screen does not reach them.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "pluginViewResize(0,0,300,200)"), journal.end());

    // The page's "hidden" rectangle hides the pop-up.
    plugin->ResizeVideoByDoc(0, -10000, 0, 0);
    EXPECT_FALSE(Windows::isVisible(video));
}

// Returns the browser's top window; the compositor child's handle goes to compositorWindow when
// the caller gives one.
HWND MakeFirefox(const std::string& title, HWND* compositorWindow = nullptr) {
    platform::ForeignWindowSpec top;
    top.className = "MozillaWindowClass";
    top.title = title;
    top.processName = "firefox";
    top.rect = {200, 100, 1000, 700};
    HWND firefox = Windows::createForeign(top);
    platform::ForeignWindowSpec compositor;
    compositor.className = "MozillaCompositorWindowClass";
    compositor.parent = firefox;
    // Relative to the parent and as large as the whole browser window: 1000 - 200 = 800 by 700 -
    // 100 = 600.
    compositor.rect = {0, 0, 800, 600};
    HWND made = Windows::createForeign(compositor);
    if (compositorWindow != nullptr) {
        *compositorWindow = made;
    }
    return firefox;
}

TEST_F(CPluginTest, ResizeVideoClampsAndKeepsThePageRectangle) {
    HWND firefox = MakeFirefox("Cameras - Firefox");
    CPlugin* plugin = Make();
    ASSERT_TRUE(plugin->CreatePluginWindow("firefox"));
    HWND video = plugin->VideoWindow();
    ASSERT_TRUE(Windows::isVisible(video));
    // The left edge -5 is raised to 0 and the width 0 to 1, while 3 and 10 are in range and pass
    // unchanged.
    EXPECT_TRUE(plugin->ResizeVideo(-5, 3, 0, 10));
    // A child of the browser window, at (0, 3) of its client area, 1 wide and 10 high.
    platform::Rect browser = RectOf(firefox);
    // With the browser's corner at (200, 100) this is the rectangle from (200, 103) to (201, 113).
    EXPECT_EQ(RectOf(video),
              (platform::Rect{browser.left, browser.top + 3, browser.left + 1, browser.top + 13}));
}

TEST_F(CPluginTest, VideoWindowFollowsTheMovingBrowser) {
    ChromeWindows chrome = MakeChrome("Any - Chromium");
    CPlugin* plugin = Make();
    ASSERT_TRUE(plugin->CreatePluginWindow("chrome"));
    HWND video = plugin->VideoWindow();
    plugin->ResizeVideoByDoc(10, 20, 300, 200);
    // Delivers what the creation and the resize have queued, so that the second Pump is left with
    // the browser's move.
    Pump();
    ASSERT_EQ(RectOf(video), (platform::Rect{110, 150, 410, 350}));
    // The browser (another program) moves by (+50, +40); its hook event reaches this thread's queue.
    Windows::move(chrome.top, 150, 90, 1000, 800, true);
    Pump();
    // The corner follows by the same step, 110 + 50 = 160 and 150 + 40 = 190, and the size stays
    // 300 by 200.
    EXPECT_EQ(RectOf(video), (platform::Rect{160, 190, 460, 390}));
}

// The refusals and the final success use the same plugin: a refused call must leave nothing behind
// that stops a later one.
TEST_F(CPluginTest, CreatePluginWindowRefusals) {
    CPlugin* plugin = Make();
    EXPECT_FALSE(plugin->CreatePluginWindow("chrome")) << "no browser window at all";
    MakeChrome("Camera page - Chromium");
    // A fitting Chrome window exists from here on, so it is the browser name that gets this call
    // and the next two refused.
    EXPECT_FALSE(plugin->CreatePluginWindow("opera"));
    EXPECT_FALSE(plugin->CreatePluginWindow(""));
    EXPECT_FALSE(plugin->CreatePluginWindow(nullptr));
    plugin->SetTabName("Another page");
    EXPECT_FALSE(plugin->CreatePluginWindow("chrome")) << "no title holds the tab name";
    // None of the refused calls may have left a video window.
    EXPECT_EQ(plugin->VideoWindow(), nullptr);
    // A part of the title is enough: "Camera" occurs in "Camera page - Chromium".
    plugin->SetTabName("Camera");
    EXPECT_TRUE(plugin->CreatePluginWindow("chrome"));
}

TEST_F(CPluginTest, FirefoxGetsAChildWindow) {
    HWND firefoxCompositor = nullptr;
    HWND firefox = MakeFirefox("Cameras - Firefox", &firefoxCompositor);
    CPlugin* plugin = Make();
    ASSERT_TRUE(plugin->CreatePluginWindow("firefox"));
    HWND video = plugin->VideoWindow();
    // Being a child, the video window moves along with Firefox by itself.
    EXPECT_EQ(Windows::parent(video), firefox);
    EXPECT_NE(Windows::style(video) & platform::WS_CHILD, 0u);
    // On Windows this style keeps a window from painting over siblings that lie above it. The
    // video window is such a sibling, because both are children of the browser window.
    EXPECT_NE(Windows::style(firefoxCompositor) & platform::WS_CLIPSIBLINGS, 0u);
    plugin->ResizeVideoByDoc(10, 20, 300, 200);
    // Counted from the browser's corner (200, 100): 200 + 10 = 210 and 100 + 20 = 120, then 300 by
    // 200.
    EXPECT_EQ(RectOf(video), (platform::Rect{210, 120, 510, 320}));
}

TEST_F(CPluginTest, FileDialogsAnswerWithEvents) {
    MakeChrome("Any - Chromium");
    CPlugin* plugin = Make();
    ASSERT_TRUE(plugin->CreatePluginWindow("chrome"));
    fs::path chosen = ComponentFolder::Instance().path() / "clip.dav";
    // Five bytes, which the SelectedFileInfo event has to report as its fileLength.
    std::ofstream(chosen) << "12345";
    // The answers are used in the order they are queued: the open dialog gets the clip and the
    // save dialog is cancelled. They must be queued first, because the dialogs run within the
    // requests below.
    platform::FileDialogs::queueChoice(chosen.string());
    platform::FileDialogs::queueCancel();
    // Through the set, as a component asks; on the component thread the dialog runs at once.
    EXPECT_TRUE(ComponentFolder::Instance().Call<bool>("A", "TestComponentRequestOpenDialog", "Video|*.dav"));
    EXPECT_TRUE(plugin->RequestSaveFileDialog("a.dav", "Video|*.dav", ""));
    std::vector<platform::DialogRequest> asked = platform::FileDialogs::requests();
    ASSERT_EQ(asked.size(), 2u);
    // The dialog belongs to the video window, which is why the test creates that window before it
    // asks.
    EXPECT_EQ(asked[0].owner, plugin->VideoWindow());
    EXPECT_EQ(asked[0].filter, "Video|*.dav");
    EXPECT_EQ(asked[1].defaultName, "a.dav");
    std::vector<std::string> texts = sent_.Texts();
    // Three texts for two dialogs: the chosen file gives its information and then the selection,
    // and the cancelled save still answers, with an empty file name, so that the page is not left
    // waiting.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("\"event\" : \"SelectedFileInfo\""), std::string::npos);
    EXPECT_NE(texts[0].find("\"Accepts\" : \"dav\""), std::string::npos);
    EXPECT_NE(texts[0].find("\"fileLength\" : 5"), std::string::npos);
    EXPECT_NE(texts[1].find("\"event\" : \"OpenFileSelected\""), std::string::npos);
    EXPECT_NE(texts[2].find("\"event\" : \"SaveFileSelected\""), std::string::npos);
    EXPECT_NE(texts[2].find("\"fileName\" : \"\""), std::string::npos);
}

TEST_F(CPluginTest, TasksFromOtherThreadsRunOnTheMainThread) {
    CPlugin* plugin = Make();
    const platform::ThreadId main = ThreadMessages::currentThreadId();
    struct Target {
        // Needs no lock as long as the tasks run on the component thread, which is what the test
        // checks; the worker is joined before the list is read.
        std::vector<platform::ThreadId> threads;
        void Note(int) { threads.push_back(ThreadMessages::currentThreadId()); }
    } target;
    const ComponentContext& context = plugin->Context();
    // The loop must run while the worker hands its two tasks over, because this thread is the one
    // that has to carry them out.
    LoopWhile([&] {
        EXPECT_EQ(context.RunTask(Foundation::MakeTask(&target, &Target::Note, 1)), 1);
        EXPECT_TRUE(context.RunAndReleaseTask(Foundation::MakeTask(&target, &Target::Note, 2)));
    });
    // On the main thread both run at once.
    context.RunTask(Foundation::MakeTask(&target, &Target::Note, 3));
    context.RunAndReleaseTask(Foundation::MakeTask(&target, &Target::Note, 4));
    // Two notes come from the worker's tasks and two from this thread's own, and all four carry
    // this thread's id.
    EXPECT_EQ(target.threads, (std::vector<platform::ThreadId>{main, main, main, main}));
}

TEST_F(CPluginTest, PageTextsFromManyThreadsNeverOverlap) {
    CPlugin* plugin = Make();
    const ComponentContext& context = plugin->Context();
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&context, t] {
            for (int i = 0; i < 50; ++i) {
                context.SendPageText(("event " + std::to_string(t) + "." + std::to_string(i)).c_str());
            }
        });
    }
    // This thread runs no loop while the others send, so the 4 * 50 = 200 texts have to get out
    // without the help of the component thread.
    for (std::thread& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(sent_.Texts().size(), 200u);
    // Set as soon as a second sender entered the recorder while another was still inside.
    EXPECT_FALSE(sent_.Overlapped());
}

TEST_F(CPluginTest, ASecondPageIsAnsweredWhileTheFirstHasManyCallsQueued) {
    // Both pages' replies in the order they were sent, each tagged with its page.
    struct Journal {
        std::mutex lock;
        std::vector<std::string> replies;
    } journal;
    // A receiver of its own for each page, since SendRecorder does not tell pages apart. Both
    // write into one journal, which makes the order between the pages visible.
    struct Page {
        Journal* journal;
        const char* tag;
        void Send(int, const char* text, int*) {
            std::lock_guard<std::mutex> guard(journal->lock);
            journal->replies.push_back(tag + std::string(text));
        }
    } first{&journal, "first "}, second{&journal, "second "};
    PluginCallbacks firstCallbacks;
    firstCallbacks.send.bind(&first, &Page::Send);
    PluginCallbacks secondCallbacks;
    secondCallbacks.send.bind(&second, &Page::Send);
    IPlugin* busy = CreatePlugin(&firstCallbacks);
    IPlugin* other = CreatePlugin(&secondCallbacks);
    constexpr int kQueued = 200;
    // The network threads hand both pages' calls over while the component thread is busy elsewhere.
    std::thread([&] {
        // The worker is joined before Pump, so all 200 calls of the first page are queued before
        // the second page's single call, and none has run yet.
        for (int id = 1; id <= kQueued; ++id) {
            Post(busy, Request("ConfirmSupportCapability", R"({"capability":"Other"})", id));
        }
        Post(other, Request("GetVersion", "{}", 1000));
    }).join();
    Pump();
    std::vector<std::string> replies;
    {
        std::lock_guard<std::mutex> guard(journal.lock);
        replies = journal.replies;
    }
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(kQueued + 1));
    const auto answered = std::find(replies.begin(), replies.end(), "second " + Reply(1000, "\"3.0.0.1\""));
    ASSERT_NE(answered, replies.end());
    // The other page gets its turn after one round of the first, so with four calls in a round its
    // reply stands at index 4 at the latest, not behind 200 replies.
    EXPECT_LE(answered - replies.begin(), static_cast<std::ptrdiff_t>(CPageCallRounds::kCallsPerRound))
        << "the second page waited behind the first page's queue";
    // The first page's replies keep their order around it.
    int expected = 1;
    // The counter moves on with the first page's replies alone, so their ids have to run 1, 2, 3
    // without a gap, wherever the other page's reply stands.
    for (const std::string& reply : replies) {
        if (reply.rfind("first ", 0) == 0) {
            EXPECT_EQ(reply, "first " + Reply(expected++, "false"));
        }
    }
    // plugin_ does not hold these two, so TearDown would not end them. They have to go before
    // first and second do, because their callbacks point to those objects.
    DestroyPlugin(busy);
    DestroyPlugin(other);
}

TEST_F(CPluginTest, DestroyFromAPoolThreadWaitsForTheMainThreadTeardown) {
    MakeChrome("Any - Chromium");
    CPlugin* plugin = Make();
    ASSERT_TRUE(plugin->CreatePluginWindow("chrome"));
    HWND video = plugin->VideoWindow();
    // Leaves only the teardown's own lines for the comparison below.
    ComponentFolder::Instance().Reset();
    const platform::ThreadId main = ThreadMessages::currentThreadId();
    platform::ThreadId pool = 0;
    bool windowGoneOnReturn = false;
    std::vector<std::string> journalOnReturn;
    LoopWhile([&] {
        pool = ThreadMessages::currentThreadId();
        // Called on the worker while this thread runs its loop; most of the teardown is handed to
        // this thread, and the call returns once that is done.
        DestroyPlugin(plugin);
        // Read on the worker straight after the return, while the loop is still running: a
        // teardown that was merely queued by then would leave the window in place.
        windowGoneOnReturn = !Windows::isWindow(video);
        journalOnReturn = ComponentFolder::Instance().JournalWithThreads("A");
    });
    plugin_ = nullptr;
    EXPECT_TRUE(windowGoneOnReturn) << "the plugin was deleted before DestroyPlugin returned";
    // The journal's lines end in "@" and a thread id, so the expected lines also say where each
    // signal ran: the timers are stopped on the calling thread, and the rest follows on the
    // component thread.
    const std::string onPool = "@" + std::to_string(pool);
    const std::string onMain = "@" + std::to_string(main);
    EXPECT_EQ(journalOnReturn,
              (std::vector<std::string>{"TimerStopSignal" + onPool, "BusinessThreadStopSignal" + onMain,
                                        "commonComExitSignal" + onMain, "localFuncOPExitSignal" + onMain,
                                        "remoteComExitSignal" + onMain, "remoteDeviceExitSignal" + onMain,
                                        "ImplComPreRelease" + onMain}));
}

TEST_F(CPluginTest, DestroyWithoutWindowStillRunsTheExitSignals) {
    CPlugin* plugin = Make();
    // The plugin has no video window here. LoopWhile comes back only when DestroyPlugin does, and
    // the page must not have been sent anything.
    LoopWhile([&] { DestroyPlugin(plugin); });
    plugin_ = nullptr;
    EXPECT_TRUE(sent_.Texts().empty());
}

// The component thread ended its loop and its queue is gone: the teardown runs on the caller.
TEST_F(CPluginTest, DestroyAfterTheMainLoopEndedDoesNotHang) {
    std::thread formerMain([] {
        ThreadMessages::ensureQueue();
        // Puts this short-lived thread in the component thread's place. The override outlasts the
        // thread and is cleared by TearDown.
        ThreadMessages::overrideMainThreadId(ThreadMessages::currentThreadId());
        // Queued before the loop starts, so that the loop ends at once.
        ThreadMessages::postQuit(0);
        RunTaskLoop();
    });
    // Joined before the plugin is made, so the plugin has from its start a component thread that
    // no longer exists.
    formerMain.join();
    CPlugin* plugin = Make();
    EXPECT_EQ(Post(plugin, Request("GetVersion", "{}", 1)), 0) << "nothing takes the request";
    Destroy();
    EXPECT_TRUE(sent_.Texts().empty());
}

// The loop ended while the teardown task was already queued, and the queue was closed over it.
TEST_F(CPluginTest, DestroyWhoseQueuedTeardownIsDroppedDoesNotHang) {
    std::mutex lock;
    std::condition_variable changed;
    bool ready = false;
    bool destroyed = false;
    std::thread formerMain([&] {
        // The queue must be there before ready is set, as the other side goes on to post its
        // teardown to it.
        ThreadMessages::ensureQueue();
        ThreadMessages::overrideMainThreadId(ThreadMessages::currentThreadId());
        {
            std::lock_guard<std::mutex> guard(lock);
            ready = true;
        }
        changed.notify_all();
        // Waits until the teardown is queued, then closes the queue without running it.
        platform::Message message;
        // NoRemove leaves the teardown in the queue, because it has to be still waiting there when
        // the queue is closed.
        while (!ThreadMessages::peek(message, platform::PeekMode::NoRemove)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // From here on the queued teardown will not run, and Destroy, which is waiting for it, has
        // to find that out.
        ThreadMessages::currentQueue()->close();
        std::unique_lock<std::mutex> guard(lock);
        // Keeps the thread alive until Destroy has returned, so that it is the closed queue and
        // not the thread's end that lets Destroy go on.
        changed.wait(guard, [&] { return destroyed; });
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        // The plugin may be made only when the override is in place; before that, the test's own
        // thread would count as the component thread and nothing would be queued.
        changed.wait(guard, [&] { return ready; });
    }
    Make();
    Destroy();
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock, so that the change cannot fall between the waiting thread's check
        // and its sleep and be missed.
        destroyed = true;
    }
    changed.notify_all();
    formerMain.join();
    SUCCEED();
}

TEST_F(CPluginTest, DestroyOfNullDoesNothing) {
    DestroyPlugin(nullptr);
    SUCCEED();
}

}  // namespace
