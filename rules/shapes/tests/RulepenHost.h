/*
 * Lets a test drive shapes from outside and read back what they did, through doubles bound into
 * the interface sets. Mouse input goes from FakeDisplay::Send through the handler table to the
 * shape. A draw goes from FakePlayers::Draw through the player's signal to the shape, which takes
 * its render object from the display and leaves its calls in RecordingRender. Page calls start in
 * Call, and replies and events come back through OnPageText. SetUp and then AddWindow have to run
 * before a shape is created, since it can join only a draw signal that exists.
 */
#pragma once
// A small host for the shapes: the framework's registries and host signals, the two region signals
// of the display and the digital zoom, a display double (window-event tables as the media
// component keeps them, video rectangles, a render object), a player double with real draw signals
// that own their connections, and the component's data manager and factory as its loaders make
// them. Tasks handed over from other threads wait until the test runs them on its own thread.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/tests/HostTestKit.h"
#include "framework/CHostSignals.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRulepenFactorySet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/WinEventHandlerTable.h"
#include "rules/shapes/CRulepen.h"
#include "rules/shapes/CRulepenCtrl.h"
#include "rules/shapes/CRulepenDataMgr.h"
#include "rules/shapes/CRulepenFactory.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace RulepenTesting {

// What a shape drew, in order; calls come from the draw thread.
struct DrawCall {
    std::string operation;
    Panekit::wpPoint from{0, 0};
    Panekit::wpPoint to{0, 0};
    // Takes an integer of the call: line style, mark size, text alignment or label size, and 0
    // where none is kept.
    int style = 0;
    float width = 0;
    Panekit::wpColor color{0, 0, 0, 0};
    std::string text;
    int count = 0;
    int lastArgument = 0;  // DrawTextInBox's last argument: how the text lies in its box
};

// Paints nothing and keeps the calls instead. The device context and the window rectangle are
// dropped, so a check sees only the points, pens and texts a shape asked for. The lock is needed
// because a shape may draw on another thread than the one reading the list.
class RecordingRender final : public Panekit::IWindowRender {
  public:
    using wpPoint = Panekit::wpPoint;
    using wpColor = Panekit::wpColor;
    using wpPen = Panekit::wpPen;

    // Gives a copy made under the lock, so a test can walk through it while further draws are
    // recorded.
    std::vector<DrawCall> Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

    void DrawRectangle(HDC, const wpRect*, wpPoint corner, wpPoint opposite, int style, float width,
                       wpColor color) override {
        Record(DrawCall{"DrawRectangle", corner, opposite, style, width, color, "", 0});
    }
    void DrawLine(HDC, const wpRect*, wpPoint from, wpPoint to, int style, float width,
                  wpColor color) override {
        Record(DrawCall{"DrawLine", from, to, style, width, color, "", 0});
    }
    void DrawPointMark(HDC, wpPoint point, int size, float width, wpColor color, int) override {
        Record(DrawCall{"DrawPointMark", point, point, size, width, color, "", 0});
    }
    void FillTwoColours(HDC, const wpRect*, wpPoint corner, wpPoint opposite, wpColor a, wpColor) override {
        Record(DrawCall{"FillTwoColours", corner, opposite, 0, 0, a, "", 0});
    }
    void FillRectangle(HDC, const wpRect*, wpPoint corner, wpPoint opposite, wpColor color) override {
        Record(DrawCall{"FillRectangle", corner, opposite, 0, 0, color, "", 0});
    }
    // A made-up measure of 6 pixels per byte and a height of 8, so "Limit" is 30 by 8. It depends
    // on the length of the text alone, which keeps label places independent of installed fonts.
    // Measuring leaves no record.
    bool MeasureText(HDC, const wpRect*, const wpPen*, const char* text, float* width,
                     float* height) override {
        const std::string value = text == nullptr ? "" : text;
        if (width != nullptr) {
            *width = static_cast<float>(6 * value.size());
        }
        if (height != nullptr) {
            *height = 8;
        }
        return true;
    }
    // The alignment lands in style and the placement in lastArgument; the two numbers between them
    // are dropped.
    void DrawTextInBox(HDC, const wpRect*, wpPoint corner, wpPoint opposite, const wpPen* pen,
                       const char* text, int alignment, int, int placement) override {
        Record(DrawCall{"DrawTextInBox", corner, opposite, alignment, 0, ColorOf(pen),
                        text == nullptr ? "" : text, 0, placement});
    }
    void DrawTextAt(HDC, wpPoint topLeft, const wpPen* pen, const char* text, int, int) override {
        Record(DrawCall{"DrawTextAt", topLeft, topLeft, 0, 0, ColorOf(pen), text == nullptr ? "" : text, 0});
    }
    void DrawEllipse(HDC, float left, float top, float right, float bottom, float width,
                     wpColor color) override {
        Record(DrawCall{"DrawEllipse", {left, top}, {right, bottom}, 0, width, color, "", 0});
    }
    void DrawBox(HDC, float left, float top, float right, float bottom, float width, wpColor color) override {
        Record(DrawCall{"DrawBox", {left, top}, {right, bottom}, 0, width, color, "", 0});
    }
    void FillEllipse(HDC, float left, float top, float right, float bottom, float width, wpColor outline,
                     wpColor) override {
        Record(DrawCall{"FillEllipse", {left, top}, {right, bottom}, 0, width, outline, "", 0});
    }
    // Keeps the first point and the count, not the whole polygon. A null list or a count of 0
    // gives the point (0, 0), while the count is stored as it came.
    void DrawPolygonLabel(HDC, int, const char* text, const wpPoint* points, int count, int size, float red,
                          float green, float blue, float alpha, int, int) override {
        const wpPoint first = points != nullptr && count > 0 ? points[0] : wpPoint{0, 0};
        Record(DrawCall{"DrawPolygonLabel", first, first, size, 0, wpColor{red, green, blue, alpha},
                        text == nullptr ? "" : text, count});
    }
    void DrawArrow(HDC, wpPoint from, wpPoint to, float width, wpColor color) override {
        Record(DrawCall{"DrawArrow", from, to, 0, width, color, "", 0});
    }
    // The image calls answer false and leave no record, so a test with this object sees only what
    // a shape does when it gets no image.
    bool DrawImageFile(HDC, const char*, float, float, float, float, float, float) override { return false; }
    bool GetImageSize(const char*, int*, int*) override { return false; }
    bool CreateVirtualImage(std::shared_ptr<Panekit::IVirtualImage>*, int, int) override { return false; }

  private:
    static wpColor ColorOf(const wpPen* pen) {
        return pen == nullptr ? wpColor{0, 0, 0, 0} : wpColor{pen->red, pen->green, pen->blue, pen->alpha};
    }
    void Record(const DrawCall& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }

    std::mutex mutex_;
    std::vector<DrawCall> calls_;
};

// The display's slots the shapes use: window-event handlers per window (the media component's own
// table), each window's video rectangle, its render object and the window-text flag.
class FakeDisplay {
  public:
    // The slots hold this object's address, so it must stay in place as long as the set is used.
    void Fill(Partsdeck::IMultiNodeDisplayMgrSet& set) {
        set.RegisterWinEventHandler.bind(this, &FakeDisplay::Register);
        set.UnregisterWinEventHandler.bind(this, &FakeDisplay::Unregister);
        set.GetWindowRenderer.bind(this, &FakeDisplay::Renderer);
        set.GetWindowDisplayRect.bind(this, &FakeDisplay::ScreenRect);
        set.SetWindowViewState.bind(this, &FakeDisplay::SetViewState);
        set.GetSelectedWindowId.bind(this, &FakeDisplay::SelectedWindow);
        set.GetWindowId.bind(this, &FakeDisplay::WindowOfView);
    }

    int SelectedWindow() { return selected; }
    int WindowOfView(int viewIndex, int) {
        auto found = viewWindows.find(viewIndex);
        return found == viewWindows.end() ? -1 : found->second;
    }

    // Goes into the same table that Send dispatches to, so a handler can get events from the time
    // it is registered until it is removed.
    bool Register(int node, Foundation::IWinEventHandler* handler) { return table.Add(node, handler); }
    bool Unregister(int node, Foundation::IWinEventHandler* handler) { return table.Remove(node, handler); }
    // A window counts as present when it has an entry in rects, so one map decides about both its
    // rectangle and its render object. Any other node gets null.
    Panekit::IWindowRender* Renderer(int node, HDC) { return rects.count(node) != 0 ? render : nullptr; }
    wpRect ScreenRect(int node) {
        auto found = rects.find(node);
        return found == rects.end() ? wpRect{0, 0, 0, 0} : found->second;
    }
    bool SetViewState(int node, int value) {
        viewStates.emplace_back(node, value);
        return true;
    }

    // A mouse event as the window delivers it: kind, point and the window's rectangle.
    bool Send(int node, int kind, int x, int y) {
        // Starts zeroed, so fields not set below are 0. The rectangle is looked up by node, and a
        // node that AddWindow has not seen gets an empty one.
        WinEventArgs event{};
        event.kind = kind;
        event.windowKey = node;
        event.windowRect = ScreenRect(node);
        event.x = x;
        event.y = y;
        return table.Dispatch(event);
    }

    Avcore::WinEventHandlerTable table;
    std::map<int, wpRect> rects;
    int selected = 0;
    std::map<int, int> viewWindows;
    // Not owned. RulepenHost::SetUp points it to the recording object, and a fixture may put
    // another one in its place afterwards.
    Panekit::IWindowRender* render = nullptr;
    std::vector<std::pair<int, int>> viewStates;
};

// The players' draw signals: fired on the play library's drawing thread, owning the connections
// made with an owner. A player without a signal connects nothing, as the player manager does.
class FakePlayers {
  public:
    using DrawSignal = Foundation::CSignal<bool(int, long, HDC)>;
    using DrawHandler = Partsdeck::IPlayerMgrSet::DrawHandler;

    void Fill(Partsdeck::IPlayerMgrSet& set) {
        set.ConnectDraw.bind(this, &FakePlayers::ConnectDraw);
        set.DisconnectDraw.bind(this, &FakePlayers::DisconnectDraw);
        set.GetLocalEnlargeRegion.bind(this, &FakePlayers::EnlargeRegion);
        set.GetActivePlayer.bind(this, &FakePlayers::ActivePlayer);
        set.GetPictureSize.bind(this, &FakePlayers::PictureSize);
        set.GetPlayState.bind(this, &FakePlayers::PlayState);
        set.ConnectPlayerStatus.bind(this, &FakePlayers::ConnectStatus);
        set.DisconnectPlayerStatus.bind(this, &FakePlayers::DisconnectStatus);
    }
    int PlayState(int player) {
        auto found = playStates.find(player);
        return found == playStates.end() ? 0 : found->second;
    }
    bool ConnectStatus(int player, Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        statusHandlers[player].push_back(handler);
        return true;
    }
    bool DisconnectStatus(int player, Partsdeck::IPlayerMgrSet::StatusHandler handler) {
        auto& handlers = statusHandlers[player];
        // Erases every entry equal to the handler, so one call undoes repeated connects.
        handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
        return true;
    }
    // The player's status as the player manager delivers it on the component thread.
    void ReportStatus(int node, int player, int status) {
        // Stored before the handlers run, so one that asks GetPlayState already gets the new
        // value.
        playStates[player] = status;
        // Walks through a copy, because a handler may connect or disconnect during its call and
        // that would change the list under the loop.
        for (auto handler : std::vector<Partsdeck::IPlayerMgrSet::StatusHandler>(statusHandlers[player])) {
            handler(node, player, static_cast<Partsdeck::IPlayerMgrSet::PlayerStatus>(status),
                    Partsdeck::IPlayerMgrSet::SubStateNone);
        }
    }
    // 2 and the outputs untouched for a player without a picture, as the player manager answers.
    int PictureSize(int player, int* width, int* height) {
        auto found = pictureSizes.find(player);
        if (found == pictureSizes.end()) {
            return 2;
        }
        if (width != nullptr) {
            *width = found->second.first;
        }
        if (height != nullptr) {
            *height = found->second.second;
        }
        return 0;
    }
    int ActivePlayer(int node) {
        auto found = active.find(node);
        return found == active.end() ? 0 : found->second;
    }
    // A second call for the same player puts a new signal in place of the old one, whose
    // connections go with it.
    void AddPlayer(int player) { signals_[player] = std::make_unique<DrawSignal>(); }

    bool ConnectDraw(int player, DrawHandler handler, Foundation::ISignal::IDestructor* owner) {
        if (owner != nullptr) {
            // Counted before the player is looked up, so an owner given for an unknown player
            // counts too.
            ++ownersGiven;
        }
        auto found = signals_.find(player);
        if (found == signals_.end()) {
            // The caller has given the owner away with the call. With no signal to keep it, it is
            // deleted here, or it would leak, and the answer is still true.
            delete owner;
            return true;
        }
        return found->second->ConnectDelegate(handler, owner);
    }
    bool DisconnectDraw(int player, DrawHandler handler) {
        auto found = signals_.find(player);
        if (found != signals_.end()) {
            found->second->DisconnectDelegate(handler);
        }
        return true;
    }
    wpRect EnlargeRegion(int node) {
        auto found = regions.find(node);
        // The whole grid, 0 to 8191 both ways, means that nothing is enlarged.
        return found == regions.end() ? wpRect{0, 0, 8191, 8191} : found->second;
    }
    void Draw(int player, int node, HDC dc = nullptr) {
        auto found = signals_.find(player);
        if (found != signals_.end()) {
            found->second->Emit(node, 0, dc);
        }
    }
    size_t Connections(int player) {
        auto found = signals_.find(player);
        return found == signals_.end() ? 0 : found->second->SlotCount();
    }

    std::map<int, wpRect> regions;
    std::map<int, int> active;
    std::map<int, std::pair<int, int>> pictureSizes;
    std::map<int, int> playStates;
    std::map<int, std::vector<Partsdeck::IPlayerMgrSet::StatusHandler>> statusHandlers;
    int ownersGiven = 0;

  private:
    std::map<int, std::unique_ptr<DrawSignal>> signals_;
};

class RulepenHost : public ::testing::Test {
  protected:
    using RegionSignal = Foundation::CSignal2<int, const wpRect&>;
    using ZoomSignal = Foundation::CSignal2<int, wpRect>;

    // The sink is bound to this object before pageTexts_ is made, as registries_ comes first among
    // the members. No text may be sent before the constructor is done.
    RulepenHost() : registries_(Foundation::CPageCallDispatcher::TextSink(this, &RulepenHost::OnPageText)) {}

    // The order matters. FillContext comes first, so the two bindings after it stay in force.
    // Signals and interface sets are registered before the components are loaded, and the two load
    // signals are emitted last, when all three components are there to hear them.
    void SetUp() override {
        registries_.FillContext(context_);
        context_.SendPageText.bind(this, &RulepenHost::OnPageText);
        context_.RunAndReleaseTask.bind(&posted_, &HostTesting::TaskQueue::RunAndRelease);
        signals_.RegisterIn(registries_.Signals());
        registries_.Signals().RegisterSignal("videoPlayWinRegionChangeSignal", &regionSignal_);
        registries_.Signals().RegisterSignal("videoPlaChangeSignal", &zoomSignal_);
        displaySet_ = RegisterEmpty<Partsdeck::IMultiNodeDisplayMgrSet>();
        playerSet_ = RegisterEmpty<Partsdeck::IPlayerMgrSet>();
        translations_ = RegisterEmpty<Partsdeck::ITranslationTableSet>();
        // Nothing is bound to this set here. CreateShape has to get its function from the loaded
        // components, so Create can be used only after SetUp.
        factorySet_ = RegisterEmpty<Partsdeck::IRulepenFactorySet>();
        translations_->Translate.bind(this, &RulepenHost::Translate);
        display_.Fill(*displaySet_);
        display_.render = &render_;
        players_.Fill(*playerSet_);
        ctrl_ = Load<Rulepen::CRulepenCtrl>();
        dataMgr_ = Load<Rulepen::CRulepenDataMgr>();
        factory_ = Load<Rulepen::CRulepenFactory>();
        signals_.interfaceInstantiation.Emit();
        signals_.implComLoaded.Emit();
    }

    void TearDown() override {
        // Tasks still waiting may use the components, so they run before the registries are
        // emptied.
        RunPosted();
        registries_.ClearMethods();
        registries_.ClearInterfaces();
    }

    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty() {
        return HostTesting::RegisterEmptySet<Set>(registries_);
    }

    // T needs a constructor that takes the context. The component is handed to the registries, and
    // the pointer given back is not for the test to delete.
    template <class T>
    T* Load() {
        return HostTesting::RegisterShared(registries_, new T(&context_));
    }

    // A window with its video rectangle and a player whose draw signal draws it.
    void AddWindow(int node, int player, const wpRect& rect) {
        // Both parts are needed before a shape is created on the window: the rectangle for its
        // render object and mouse events, the signal for its draws.
        display_.rects[node] = rect;
        players_.AddPlayer(player);
    }

    Rulepen::CRulepen* Create(const char* type, int node, int player) {
        Rulepen::IRulepen* shape = factorySet_->CreateShape(type, node, player, nullptr);
        return static_cast<Rulepen::CRulepen*>(shape);
    }

    // Tasks come at once on the test's thread; those from other threads wait for RunPosted.
    void RunPosted() { posted_.Pump(); }
    size_t PostedCount() { return posted_.Pending(); }

    const char* Translate(const char* key) {
        // Kept in a member because the caller gets a bare pointer, which holds only until the next
        // Translate. "Stop" gives "T:Stop", and a null key gives "T:".
        translated_ = std::string("T:") + (key == nullptr ? "" : key);
        return translated_.c_str();
    }

    // A page call as the dispatcher gets it; its result (null when the call found no method).
    Json::Value Call(const std::string& method, const Json::Value& params) {
        // Each call gets its own ID, starting from 1, by which the reply is picked out of the
        // texts sent to the page. The reply has to be there when DispatchCall returns.
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        return pageTexts_.Reply(nextId_)["result"];
    }

    void OnPageText(const char* text) { pageTexts_.Add(text); }
    std::vector<Json::Value> Events(const std::string& name) { return pageTexts_.EventParams(name); }
    void ClearTexts() { pageTexts_.Clear(); }
    std::vector<std::string> Texts() { return pageTexts_.Strings(); }

    // Declared first and so destroyed last, after the doubles bound into its sets. TearDown
    // therefore empties it while they still exist.
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CHostSignals signals_;
    RegionSignal regionSignal_;
    ZoomSignal zoomSignal_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> displaySet_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerSet_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    Foundation::CSharedPtr<Partsdeck::IRulepenFactorySet> factorySet_;
    RecordingRender render_;
    FakeDisplay display_;
    FakePlayers players_;
    Rulepen::CRulepenCtrl* ctrl_ = nullptr;
    Rulepen::CRulepenDataMgr* dataMgr_ = nullptr;
    int nextId_ = 0;
    Rulepen::CRulepenFactory* factory_ = nullptr;
    HostTesting::TaskQueue posted_;
    std::string translated_;
    HostTesting::PageTexts pageTexts_;
};

}  // namespace RulepenTesting
