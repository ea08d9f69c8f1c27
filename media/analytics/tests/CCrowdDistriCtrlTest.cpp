// The crowd-density map: the controller's page methods, its "CrowdDistr" buttons (real buttons of
// the window library stand-in) and the crowd-stream detection over the overlay host's player fakes;
// the overlay's transparent view, layout and worker over a main view of the stand-in.
#include "media/analytics/CCrowdDistriCtrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/CSignal.h"
#include "framework/ITask.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;
using Status = Partsdeck::IPlayerMgrSet::PlayerStatus;

constexpr int kWindow = 3;  // the host's selected window
constexpr int kPlayer = 7;  // its active player

// A density frame: marker 40, the total, n region counts, W x H cells.
std::vector<char> DensityFrame(std::uint16_t total, const std::vector<std::uint16_t>& counts, std::uint16_t w,
                               std::uint16_t h, std::uint8_t cell = 200, std::uint16_t marker = 40) {
    // The width is widened before the multiplication, so the cell count is worked out in size_t.
    // The fixed part is 16 bytes plus two for each region count.
    std::vector<char> bytes(16 + 2 * counts.size() + static_cast<std::size_t>(w) * h, 0);
    // Copies the two bytes in the machine's own order; memcpy also avoids any demand on the
    // alignment of the target.
    auto put = [&](std::size_t at, std::uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); };
    put(0, marker);
    put(8, total);
    put(10, static_cast<std::uint16_t>(counts.size()));
    for (std::size_t i = 0; i < counts.size(); ++i) {
        put(12 + 2 * i, counts[i]);
    }
    put(12 + 2 * counts.size(), w);
    put(14 + 2 * counts.size(), h);
    std::memset(bytes.data() + 16 + 2 * counts.size(), cell, static_cast<std::size_t>(w) * h);
    return bytes;
}

// The play library's answers for the frame being drawn: its stamp (kind 4) and the stamp interval
// (kind 2); a query of a kind without an answer fails.
std::atomic<int> gDrawnStamp{1000};
// At an interval of 40, data stamped 1000 is too old for a drawn stamp of 1081, which the rule
// drawing test relies on.
std::atomic<int> gStampInterval{40};
std::atomic<bool> gIntervalKnown{true};

// Stands in for the play library's query. A failing query returns 0 and leaves both the buffer and
// the returned size untouched; a good one writes a four-byte integer. Clearing gIntervalKnown
// makes only kind 2 fail, so the drawn stamp stays available.
int FakeQueryInfo(int, int kind, char* buffer, int size, int* returned) {
    if (size < 4 || (kind != 4 && kind != 2) || (kind == 2 && !gIntervalKnown)) {
        return 0;
    }
    const std::int32_t value = kind == 4 ? gDrawnStamp.load() : gStampInterval.load();
    std::memcpy(buffer, &value, 4);
    *returned = 4;
    return 1;
}

// Binds the framework's delegates to its own methods, which record what the controller asks for
// and give fixed answers. Work handed to the component thread is kept in a list and run by Pump on
// the test's thread, so a test decides when it happens.
class CrowdDistriTest : public OverlayHost {
  protected:
    // Signals and delegates are put in place before the controller is made and started, so that
    // whatever it looks up or connects at that point meets the test's versions.
    void SetUp() override {
        registries_.Signals().RegisterSignal("UserCreatingButtonSignal", &creatingButton_);
        registries_.Signals().RegisterSignal("IvsDrawOpen", &ivsDrawOpen_);
        registries_.Signals().RegisterSignal("pluginViewResize", &pluginResize_);
        display_->CreateImageButton.bind(this, &CrowdDistriTest::MakeButton);
        display_->SetButtonVisible.bind(this, &CrowdDistriTest::SetButtonVisible);
        display_->GetNodeIndexOfWindow.bind(this, &CrowdDistriTest::PageIndex);
        display_->GetMainView.bind(this, &CrowdDistriTest::MainView);
        display_->PostRelayout.bind(this, &CrowdDistriTest::Relayout);
        players_->GetNodeOfPlayer.bind(this, &CrowdDistriTest::NodeOfPlayer);
        players_->ConnectAllPlayerStatus.bind(this, &CrowdDistriTest::ConnectAllStatus);
        customer_->HasDeviceAuthority.bind(this, &CrowdDistriTest::HasAuthority);
        auto devices = RegisterEmpty<Partsdeck::IDeviceManagerSet>();
        devices->GetLastLoginResult.bind(this, &CrowdDistriTest::LastLogin);
        texts_ = RegisterEmpty<Partsdeck::ITranslationTableSet>();
        texts_->Translate.bind(this, &CrowdDistriTest::Translate);
        texts_->HasTranslation.bind(this, &CrowdDistriTest::HasTranslation);
        context_.RunAndReleaseTask.bind(this, &CrowdDistriTest::Queue);
        // The former resolver has to be saved before it is replaced; otherwise Resolve would pass
        // other names on to itself without end.
        resolve_ = context_.ResolveFunction;
        context_.ResolveFunction.bind(this, &CrowdDistriTest::Resolve);
        ctrl_ = std::make_unique<Avcore::CCrowdDistriCtrl>(&context_);
        StartUp();
    }
    // The controller goes first, while the buttons, main view and window it may still use exist.
    // Pump then runs and releases tasks left waiting, and the display objects are destroyed from
    // the inside out.
    void TearDown() override {
        ctrl_.reset();
        Pump();
        for (Panekit::IButton* button : made_) {
            Avcore::PanekitLibrary::DestroyImageButton(context_, button);
        }
        if (mainView_ != nullptr) {
            Avcore::PanekitLibrary::DestroyMainView(context_, mainView_);
        }
        if (host_ != nullptr) {
            platform::Windows::destroy(host_);
        }
    }

    // A main view in a host window with the selected window's video view under it; false (the
    // test then skips) without the window library.
    bool UseDisplay() {
        if (!UseWindowLibrary()) {
            return false;
        }
        // The window is kept in host_ at once, so TearDown destroys it even when no main view can
        // be made.
        host_ = HostTesting::CreateTestWindow("CrowdHost", kWidth, kHeight);
        mainView_ = Avcore::PanekitLibrary::CreateMainView(context_, host_, 100);
        if (mainView_ == nullptr) {
            return false;
        }
        fakes_.view->GetLayoutItem()->Attach(mainView_->GetRootView()->GetLayoutItem(), 4, 1);
        // The video fills the whole host window, so the tests can state the overlay's expected
        // places as fractions of kWidth and kHeight.
        fakes_.view->Place(0, 0, kWidth, kHeight);
        return true;
    }

    // Makes a real button and notes its name and place. Without a button it returns null before
    // noting anything, so names_, places_ and made_ stay in step. The fixture owns the button and
    // destroys it in TearDown.
    Panekit::IButton* MakeButton(int, int, const char* name, Partsdeck::IMultiNodeDisplayMgrSet::TipProvider tip,
                                 const Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler* click, int place) {
        Panekit::IButton* button = Avcore::PanekitLibrary::CreateImageButton(context_);
        if (button == nullptr) {
            return nullptr;
        }
        button->SetClickHandler(click);
        button->SetTipProvider(tip);
        // State 2 is the switched-off button; a click that turns the map on answers 3.
        button->SetState(2);
        names_.push_back(name == nullptr ? "" : name);
        places_.push_back(place);
        made_.push_back(button);
        return button;
    }
    // With the tool bar off, showing is refused and the button is left as it was, while hiding
    // still works. The false result is what leads to the page being asked to show its own button.
    bool SetButtonVisible(Panekit::IButton* button, bool visible) {
        if (visible && !toolbarOn_) {
            return false;
        }
        button->Show(visible);
        return true;
    }
    // The offset keeps page index and window number apart: window 3 is page index 13, so passing
    // one for the other would show in an event.
    int PageIndex(int window) { return window + 10; }
    Panekit::IMainView* MainView() { return mainView_; }
    void Relayout(int) { ++relayouts_; }
    // Only the host's active player belongs to a window; for others, such as player 9, the answer
    // is -1.
    int NodeOfPlayer(int player) { return player == kPlayer ? kWindow : -1; }
    // Keeps the handler so that PlayerStatus can play the part of the player manager. A later
    // connection replaces the earlier one.
    bool ConnectAllStatus(Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        status_ = handler;
        return true;
    }
    // The right is granted only for login 42, the one LastLogin gives, so a caller asking for
    // another login is turned down even while allowed_ is set.
    bool HasAuthority(int login, const char* right) {
        return allowed_ && login == 42 && std::string(right) == "AuthEventCfg";
    }
    int LastLogin() { return 42; }
    // A key without a text comes back unchanged, and null comes back as null.
    const char* Translate(const char* key) {
        const std::string k = key == nullptr ? "" : key;
        return k == "com.PeopleNum" ? "People" : k == "com.TotalNumber" ? "Total" : key;
    }
    bool HasTranslation(const char* key) { return std::string(key) == "CrowdDistriMap"; }

    // Replaces just the play library's query; other names, and a null name, go to the saved
    // resolver, which still finds the window library's functions.
    void* Resolve(const char* module, const char* name) {
        if (name != nullptr && std::string(name) == "REEL_QueryInfo") {
            return reinterpret_cast<void*>(&FakeQueryInfo);
        }
        return resolve_(module, name);
    }
    // White text pixels the last drawn frame has in the box.
    int WhitePixels(int left, int top, int right, int bottom) const {
        // The right and bottom edges are outside the box. Only pure white counts, so blended
        // pixels at the edge of a letter are left out.
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                count += Pixel(x, y) == platform::rgb(255, 255, 255) ? 1 : 0;
            }
        }
        return count;
    }

    // The component thread: tasks handed over wait until the test runs them.
    bool Queue(Foundation::ITask* task) {
        // The lock lets tasks arrive from another thread while the test is pumping.
        std::lock_guard<std::mutex> lock(tasksMutex_);
        tasks_.push_back(task);
        return true;
    }
    // Runs the handed-over tasks, and those they hand over, until none is left.
    void Pump() {
        // The list is swapped out under the lock and run without it. A running task may hand over
        // another one, and Queue would then wait forever on a lock held here. Such new tasks are
        // picked up in the next round.
        for (;;) {
            std::vector<Foundation::ITask*> tasks;
            {
                std::lock_guard<std::mutex> lock(tasksMutex_);
                tasks.swap(tasks_);
            }
            if (tasks.empty()) {
                return;
            }
            for (Foundation::ITask* task : tasks) {
                task->Run();
                // Whoever takes a task over must also release it after the run, as the name of the
                // delegate says.
                task->Release();
            }
        }
    }

    // The window's button, after "UserCreatingButtonSignal".
    Panekit::IButton* CreateButton() {
        // The signal makes the controller ask for its button through MakeButton; the result is the
        // button the controller now keeps for the window.
        creatingButton_.Emit(kWindow, 0);
        return ctrl_->ButtonOf(kWindow);
    }
    // Gives false when no handler has been connected. It does not pump, so tasks handed over
    // during a status change wait until the test calls Pump or SendData.
    bool PlayerStatus(Status status) {
        return status_.empty() ? false
                               : status_(kWindow, kPlayer, status, Partsdeck::IPlayerMgrSet::SubStateNone);
    }
    // Every data handler connected to the player gets the record.
    int SendData(std::vector<char> record, long type = 16, long stamp = 1000) {
        // Works on a copy of the list, because a handler may disconnect while it is being called:
        // the detection does so after its first crowd frame, which would upset a loop over the
        // live list. The result counts the handlers that took the record. Type 16 carries density
        // frames and type 5 the analysis rules.
        std::vector<std::pair<int, Partsdeck::IPlayerMgrSet::DecodedFrameHandler>> handlers = fakes_.dataHandlers;
        int taken = 0;
        for (auto& [player, handler] : handlers) {
            if (player == kPlayer && handler(kPlayer, record.data(), type, static_cast<long>(record.size()), stamp, nullptr)) {
                ++taken;
            }
        }
        // Runs what the handlers handed over, so that a test sees the finished effect as soon as
        // SendData returns.
        Pump();
        return taken;
    }
    std::size_t DataHandlers() const {
        std::size_t count = 0;
        for (auto& entry : fakes_.dataHandlers) {
            count += entry.first == kPlayer ? 1 : 0;
        }
        return count;
    }
    // Names no player, so the controller has to fall back on the active player of the window.
    Json::Value Enable(bool enable) {
        Json::Value params;
        params["nodeIndex"] = kWindow;
        params["enable"] = enable;
        return Call("EnableCrowdDistriMap", params);
    }
    // The window library's call log lines that begin with `prefix`.
    std::vector<std::string> LogLines(const std::string& prefix) {
        // A test-only function of the window library; where it cannot be found the list of lines
        // is empty.
        auto log = reinterpret_cast<Panekit::Fn::TestCallLog>(context_.ResolveFunction(Panekit::kModule, "PanekitTest_CallLog"));
        std::vector<std::string> lines;
        if (log == nullptr) {
            return lines;
        }
        // The first call, without a buffer, asks for the length. The spare bytes start as zero, so
        // the text is sure to end inside the buffer.
        std::vector<char> text(static_cast<std::size_t>(log(nullptr, 0)) + 16);
        log(text.data(), static_cast<int>(text.size()));
        std::string all(text.data());
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\n', start);
            // A last line without a line break ends where the text ends.
            end = end == std::string::npos ? all.size() : end;
            const std::string line = all.substr(start, end - start);
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a plain prefix test.
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
            }
            start = end + 1;
        }
        return lines;
    }
    // Tries for up to 500 rounds of 10 ms, about five seconds. Each round pumps, since a result
    // made on another thread may need a task run here before the condition can hold. The condition
    // is checked once more at the end, so the answer is its state on return.
    template <class Test>
    bool WaitFor(Test test) {
        for (int i = 0; i < 500 && !test(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Pump();
        }
        return test();
    }

    fastdelegate::FastDelegate2<const char*, const char*, void*> resolve_;
    std::mutex tasksMutex_;
    std::vector<Foundation::ITask*> tasks_;
    // The signals are registered by address, so they have to outlive the controller that connects
    // to them; TearDown sees to that by resetting ctrl_ first.
    Foundation::CSignal2<int, int> creatingButton_;
    Foundation::CSignal2<int, bool> ivsDrawOpen_;
    Foundation::CSignal4<float, float, float, float> pluginResize_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    Partsdeck::IPlayerMgrSet::StatusHandler status_;
    std::unique_ptr<Avcore::CCrowdDistriCtrl> ctrl_;
    std::vector<Panekit::IButton*> made_;
    std::vector<std::string> names_;
    std::vector<int> places_;
    // Both switches start on; a test clears one to reach the refusal path of SetButtonVisible or
    // HasAuthority.
    bool toolbarOn_ = true;
    bool allowed_ = true;
    int relayouts_ = 0;
    HWND host_ = nullptr;
    Panekit::IMainView* mainView_ = nullptr;
};

TEST_F(CrowdDistriTest, AlphaTakesZeroTo255Only) {
    // The refused values follow an accepted 255, so alpha must still read 255 after 256 and -1,
    // until 128 replaces it.
    const std::pair<int, bool> cases[] = {{0, true}, {255, true}, {256, false}, {-1, false}, {128, true}};
    int stored = -1;
    for (auto [alpha, accepted] : cases) {
        Json::Value params;
        params["alpha"] = alpha;
        EXPECT_EQ(Call("SetCrowdDsitriAlhpa", params), accepted) << alpha;
        stored = accepted ? alpha : stored;
        EXPECT_EQ(ctrl_->alpha(), stored) << alpha;
    }
}

// Switching off where nothing was on must not create an overlay as a side effect, hence the null
// check after the first call.
TEST_F(CrowdDistriTest, EnablingNeedsAnOverlayToSwitchOffAndAPlayerToSwitchOn) {
    EXPECT_EQ(Enable(false), false);
    EXPECT_EQ(ctrl_->OverlayOf(kPlayer), nullptr);
    fakes_.activePlayers.erase(kWindow);
    EXPECT_EQ(Enable(true), false);
    Json::Value params;
    params["nodeIndex"] = kWindow;
    params["enable"] = true;
    // A player named in the call is used even though the window no longer has an active one.
    params["playerID"] = 9;
    EXPECT_EQ(Call("EnableCrowdDistriMap", params), true);
    ASSERT_NE(ctrl_->OverlayOf(9), nullptr);
    EXPECT_TRUE(ctrl_->OverlayOf(9)->enabled());
}

TEST_F(CrowdDistriTest, TheButtonIsMadeHiddenAndShowsOncePerPlayerWhenItsStreamCarriesCrowdData) {
    Panekit::IButton* button = CreateButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(names_.back(), "CrowdDistr");
    EXPECT_EQ(places_.back(), 0);
    EXPECT_FALSE(button->IsVisible());
    EXPECT_TRUE(PlayerStatus(Partsdeck::IPlayerMgrSet::PlayerPlaying));
    // Playing connects exactly one handler, the detection; the map is not on, so no overlay
    // listens yet.
    ASSERT_EQ(DataHandlers(), 1u);
    // Other records and another marker are no crowd stream.
    EXPECT_EQ(SendData(DensityFrame(3, {}, 2, 2), 7), 0);
    EXPECT_EQ(SendData(DensityFrame(3, {}, 2, 2, 200, 81)), 0);
    EXPECT_FALSE(button->IsVisible());
    EXPECT_EQ(SendData(DensityFrame(3, {}, 2, 2)), 1);
    EXPECT_TRUE(button->IsVisible());
    EXPECT_EQ(relayouts_, 1);
    EXPECT_EQ(DataHandlers(), 0u) << "the detection leaves the player after its first crowd frame";
    // Hidden again by the page's tools, a further frame on the same player does not show it.
    button->Show(false);
    std::vector<char> again = DensityFrame(3, {}, 2, 2);
    // Called directly, because the detection is no longer connected and SendData would reach
    // nobody. The player is remembered as already detected, so the frame is not taken.
    EXPECT_FALSE(ctrl_->OnDetectionData(kPlayer, again.data(), 16, static_cast<long>(again.size()), 0, nullptr));
    EXPECT_FALSE(button->IsVisible());
    // The tool bar accepted the button, so the page is not asked to show its own.
    EXPECT_TRUE(Events("SetVisibilityOfButton").empty());
}

TEST_F(CrowdDistriTest, WithTheToolBarOffThePageIsAskedToShowItsOwnButton) {
    toolbarOn_ = false;
    Panekit::IButton* button = CreateButton();
    ASSERT_NE(button, nullptr);
    PlayerStatus(Partsdeck::IPlayerMgrSet::PlayerPlaying);
    SendData(DensityFrame(3, {}, 2, 2));
    const std::vector<Json::Value> events = Events("SetVisibilityOfButton");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["nodeIndex"], kWindow + 10);
    EXPECT_EQ(events[0]["name"], "CrowdDistriMap");
    EXPECT_EQ(events[0]["visible"], true);
    // The closed player's hidden button: the page hides its own.
    EXPECT_TRUE(PlayerStatus(Partsdeck::IPlayerMgrSet::PlayerClosed));
    // The status call does not pump by itself; the tasks it handed over have to run before the
    // second event is looked for.
    Pump();
    ASSERT_EQ(Events("SetVisibilityOfButton").size(), 2u);
    EXPECT_EQ(Events("SetVisibilityOfButton")[1]["visible"], false);
}

// The button is still asked for, but without the right a playing player is not handled and no data
// handler is connected.
TEST_F(CrowdDistriTest, WithoutTheEventConfigurationRightNothingIsWatched) {
    allowed_ = false;
    CreateButton();
    EXPECT_FALSE(PlayerStatus(Partsdeck::IPlayerMgrSet::PlayerPlaying));
    EXPECT_EQ(DataHandlers(), 0u);
}

TEST_F(CrowdDistriTest, ClicksSwitchTheMapAndTheMagnifierSwitchesItOff) {
    Panekit::IButton* button = CreateButton();
    ASSERT_NE(button, nullptr);
    PlayerStatus(Partsdeck::IPlayerMgrSet::PlayerPlaying);
    SendData(DensityFrame(3, {}, 2, 2));
    ASSERT_TRUE(button->IsVisible());
    const int id = button->GetId();
    // The answer of a click is the state the button should take next: 3 after switching on from 2,
    // and 2 after switching off from 3.
    EXPECT_EQ(ctrl_->OnButtonClicked(id, 0, 2), 3);
    ASSERT_NE(ctrl_->OverlayOf(kPlayer), nullptr);
    EXPECT_TRUE(ctrl_->OverlayOf(kPlayer)->enabled());
    EXPECT_EQ(ctrl_->OnButtonClicked(id, 0, 3), 2);
    EXPECT_FALSE(ctrl_->OverlayOf(kPlayer)->enabled());
    EXPECT_EQ(ctrl_->OnButtonClicked(id + 100, 0, 2), 2) << "an unknown button keeps its state";
    // On again, then the local magnifier on the window.
    ctrl_->OnButtonClicked(id, 0, 2);
    // The click went straight to the controller, not through the button, so its state is set by
    // hand. Otherwise the reset to 2 below would prove nothing.
    button->SetState(3);
    char other[] = "fisheye";
    funcStatus_.Emit(other, kWindow, true);
    // The status of another function on the same window must leave the map on.
    EXPECT_TRUE(ctrl_->OverlayOf(kPlayer)->enabled());
    char magnifier[] = "localEnlarge";
    funcStatus_.Emit(magnifier, kWindow, true);
    EXPECT_FALSE(ctrl_->OverlayOf(kPlayer)->enabled());
    EXPECT_EQ(button->GetState(), 2);
}

TEST_F(CrowdDistriTest, AClosedPlayerTurnsItsShownButtonOffAndHidesIt) {
    Panekit::IButton* button = CreateButton();
    PlayerStatus(Partsdeck::IPlayerMgrSet::PlayerPlaying);
    SendData(DensityFrame(3, {}, 2, 2));
    ctrl_->OnButtonClicked(button->GetId(), 0, 2);
    // Set by hand for the same reason as in the click test: only a button that stands at 3 can
    // show that closing puts it back to 2.
    button->SetState(3);
    EXPECT_TRUE(PlayerStatus(Partsdeck::IPlayerMgrSet::PlayerClosed));
    EXPECT_FALSE(button->IsVisible());
    EXPECT_EQ(button->GetState(), 2);
    EXPECT_FALSE(ctrl_->OverlayOf(kPlayer)->enabled());
}

TEST_F(CrowdDistriTest, TheCornerMapShowsEachNewGridAndADoubleClickSpreadsIt) {
    if (!UseDisplay()) {
        GTEST_SKIP() << "the window library is not built";
    }
    ASSERT_EQ(Enable(true), true);
    Avcore::CCrowdDistriOp* overlay = ctrl_->OverlayOf(kPlayer);
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->view(), nullptr);
    wpRect placed{};
    overlay->view()->GetRect(&placed);
    // The corner map takes the last quarter of the width and of the height, so it starts at three
    // quarters of each and ends at the window's edge.
    EXPECT_EQ(placed.left, kWidth * 0.75f);
    EXPECT_EQ(placed.top, kHeight * 0.75f);
    EXPECT_EQ(placed.right, kWidth);
    EXPECT_EQ(placed.bottom, kHeight);
    // 16777215 is 0xFFFFFF, the white that is keyed out later on.
    EXPECT_EQ(LogLines("View.SetTransparency").back(), "View.SetTransparency(2, 16777215, 70)");
    // One taker, the overlay: no player status was sent, so the detection is not connected.
    EXPECT_EQ(SendData(DensityFrame(5, {}, 8, 6)), 1);
    // The picture is made by the overlay's worker, so the count rises some time after the record
    // was sent.
    ASSERT_TRUE(WaitFor([&] { return overlay->picturesShown() >= 1; }));
    EXPECT_EQ(overlay->picturesShown(), 1) << "a picture only for a new grid";
    // A double click outside the corner: the whole video, see-through until the next picture keys
    // white out.
    WinEventArgs click{};
    click.kind = 7;
    click.x = 5;
    click.y = 5;
    EXPECT_TRUE(overlay->OnViewEvent(&click, 0));
    EXPECT_TRUE(overlay->fullMode());
    overlay->view()->GetRect(&placed);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.right, kWidth);
    EXPECT_EQ(LogLines("View.SetTransparency").back(), "View.SetTransparency(2, 16777215, 0)");
    // The cells are the same as before, but a fresh record counts as a new grid and gives a second
    // picture.
    SendData(DensityFrame(5, {}, 8, 6));
    ASSERT_TRUE(WaitFor([&] { return overlay->picturesShown() >= 2; }));
    // Waits separately, as the change of transparency may come after the picture count has risen.
    EXPECT_TRUE(WaitFor([&] { return LogLines("View.SetTransparency").back() == "View.SetTransparency(1, 16777215, 0)"; }));
    // The second double click, inside the corner rectangle, brings it back opaque.
    click.x = kWidth - 2;
    click.y = kHeight - 2;
    overlay->OnViewEvent(&click, 0);
    EXPECT_FALSE(overlay->fullMode());
    EXPECT_EQ(LogLines("View.SetTransparency").back(), "View.SetTransparency(2, 16777215, 255)");
}

TEST_F(CrowdDistriTest, AVisibleRegionAwayFromTheVideoLeavesTheViewEmpty) {
    if (!UseDisplay()) {
        GTEST_SKIP() << "the window library is not built";
    }
    ASSERT_EQ(Enable(true), true);
    Avcore::CCrowdDistriOp* overlay = ctrl_->OverlayOf(kPlayer);
    Json::Value region;
    region["left"] = 0;
    region["top"] = 0;
    region["right"] = 100;
    region["bottom"] = 100;
    // The region does not meet the place of the corner map, so the view shrinks to nothing; the
    // map itself is not switched off.
    EXPECT_EQ(Call("SetVisibleRegion", region), true);
    wpRect placed{};
    overlay->view()->GetRect(&placed);
    EXPECT_EQ(placed.right - placed.left, 0);
    EXPECT_EQ(placed.bottom - placed.top, 0);
    // Minus one on all four sides takes the limit away, and the map returns to a quarter of the
    // width.
    for (const char* side : {"left", "top", "right", "bottom"}) {
        region[side] = -1;
    }
    EXPECT_EQ(Call("SetVisibleRegion", region), true);
    overlay->view()->GetRect(&placed);
    EXPECT_EQ(placed.right - placed.left, kWidth / 4);
}

TEST_F(CrowdDistriTest, RuleDrawingDrawsTheCountsAtTheRegionsLabels) {
    if (!UseDisplay()) {
        GTEST_SKIP() << "the window library is not built";
    }
    // Opening the rule drawing creates the overlay for the player without switching the map on, so
    // the two states are checked apart.
    ivsDrawOpen_.Emit(kPlayer, true);
    Avcore::CCrowdDistriOp* overlay = ctrl_->OverlayOf(kPlayer);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->ruleDrawing());
    EXPECT_FALSE(overlay->enabled());
    // Counts and regions are matched by position: 12 belongs to Gate and the missing count,
    // 0xFFFF, to Hall.
    SendData(DensityFrame(9, {12, 0xFFFF}, 2, 2));
    const std::string rules =
        R"({"VideoAnalyseRule":[{"Name":"c","Type":"CrowdDistriMap","Class":"CrowdDistriMap","Enable":true,)"
        R"("Config":{"PeopleStatRegions":[{"Name":"Gate","DetectRegion":[[0,0],[4095,0],[4095,4095],[0,4095]]},)"
        R"({"Name":"Hall","DetectRegion":[[4095,4095],[8191,4095],[8191,8191]]}]}}]})";
    // The rules go out as bare bytes with no closing zero, so the receiver has only the given
    // length to go by.
    SendData(std::vector<char>(rules.begin(), rules.end()), 5);
    EXPECT_TRUE(overlay->data().HasLabelPoint(0));
    const auto texts = overlay->data().CountTexts("Total", "People");
    ASSERT_EQ(texts.size(), 2u) << "Hall's count is none";
    EXPECT_EQ(texts[0].text, "Total:9");
    EXPECT_EQ(texts[1].text, "GatePeople:12");
    // Gate's first and third points span 0 to 4095 both ways, so its upper-right corner is (4095,
    // 0), scaled by the window width over 8191.
    EXPECT_NEAR(texts[1].x, kWidth * 4095 / 8191.0f, 0.01);
    EXPECT_NEAR(texts[1].y, 0, 0.01);
    // Drawn frames carry the texts: the total at (10, 10), Gate's count ending at its label point.
    gDrawnStamp = 1000;
    gIntervalKnown = true;
    EXPECT_EQ(DrawFrame(kWindow), 1);
    EXPECT_GT(WhitePixels(10, 10, 80, 40), 0) << "the total";
    EXPECT_GT(WhitePixels(60, 0, 160, 40), 0) << "Gate's count, left of its label point";
    EXPECT_EQ(WhitePixels(161, 0, kWidth, 40), 0) << "nothing right of the label point";
    // Data older than two stamp intervals, or a stamp interval the play library cannot tell: no texts.
    gDrawnStamp = 1000 + 2 * 40 + 1;
    DrawFrame(kWindow);
    EXPECT_EQ(WhitePixels(0, 0, kWidth, kHeight), 0);
    // The stamp is put back to a fresh one, so the missing texts can only come from the unknown
    // interval.
    gDrawnStamp = 1000;
    gIntervalKnown = false;
    DrawFrame(kWindow);
    EXPECT_EQ(WhitePixels(0, 0, kWidth, kHeight), 0);
    gIntervalKnown = true;
    // Closed while the map is off: the handlers go.
    ivsDrawOpen_.Emit(kPlayer, false);
    EXPECT_EQ(DataHandlers(), 0u);
}

}  // namespace
