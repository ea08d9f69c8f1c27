/*
 * Surrounds a Rulesetup::CRulesetup with recording doubles, so that a test can push host signals,
 * window events and frames in and read what comes out. The component reaches the doubles through
 * the registries and the sets held by RulesetupHost; the handlers it connects there are what Event
 * and DrawFrame run. Its output lands in the records of the render object, the engine and the page
 * listener. Create has to come before the steps that need a component, and a test prepares
 * rectangles, active players and answers by writing the public fields before the component asks
 * for them.
 */
#pragma once
// A host for the rule configuration component as the media component's sets see it: the
// framework's registries and host signals, a display of windows (selected window, screen and cell
// rectangles, window-event handlers, a recording render object), players with draw signals, a text
// table, the page's listener calls and an engine that records what reaches it.
#include <json/json.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/Ruledraw/IRuledrawInterface.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/IWinEventHandler.h"
#include "rules/setup/CRulesetup.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace RulesetupTesting {

// One call on the render object.
struct RenderCall {
    int op = 0;  // the render object's slot
    wpRect clip{};
    Panekit::wpPoint a{}, b{};
    // Starts at -1, as flag and last do, so that a value the recorded call did not fill in can be
    // told from a 0 that was passed.
    int style = -1;
    float width = 0;
    Panekit::wpColor colour{};
    Panekit::wpPen pen{};
    std::string text;
    std::vector<Panekit::wpPoint> points;
    int size = 0;
    int flag = -1;
    int last = -1;  // the last argument of the text and label calls
};

// Collects calls in one list for the test to compare instead of painting. Not every call leaves a
// trace: the overrides with an empty body drop theirs, and the measuring and image queries just
// answer false, so a test about one of those has to extend the class first.
class RecordingRender final : public Panekit::IWindowRender {
  public:
    void DrawRectangle(HDC, const wpRect* clip, Panekit::wpPoint a, Panekit::wpPoint b, int style, float width,
                       Panekit::wpColor colour) override;
    void DrawLine(HDC, const wpRect* clip, Panekit::wpPoint a, Panekit::wpPoint b, int style, float width,
                  Panekit::wpColor colour) override;
    // Records the slot and nothing else. The points and the colour keep their defaults and style
    // stays -1, so a test can count the marks but not check where they are.
    void DrawPointMark(HDC, Panekit::wpPoint, int, float, Panekit::wpColor, int) override {
        RenderCall call;
        call.op = 4;
        Add(call);
    }
    void FillTwoColours(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor,
                        Panekit::wpColor) override {}
    void FillRectangle(HDC, const wpRect* clip, Panekit::wpPoint a, Panekit::wpPoint b, Panekit::wpColor colour) override;
    // Answers false without writing the two float results, so a caller that reads them anyway
    // finds whatever it had put there itself.
    bool MeasureText(HDC, const wpRect*, const Panekit::wpPen*, const char*, float*, float*) override { return false; }
    void DrawTextInBox(HDC, const wpRect* clip, Panekit::wpPoint a, Panekit::wpPoint b, const Panekit::wpPen* pen,
                       const char* text, int alignment, int reserved, int flag) override;
    void DrawTextAt(HDC, Panekit::wpPoint at, const Panekit::wpPen* pen, const char* text, int angle,
                    int flag) override;
    void DrawEllipse(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void DrawBox(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void FillEllipse(HDC, float, float, float, float, float, Panekit::wpColor, Panekit::wpColor) override {}
    void DrawPolygonLabel(HDC, int style, const char* text, const Panekit::wpPoint* points, int count, int size,
                          float red, float green, float blue, float alpha, int textFlag, int drawLine) override;
    void DrawArrow(HDC, Panekit::wpPoint, Panekit::wpPoint, float, Panekit::wpColor) override {}
    bool DrawImageFile(HDC, const char*, float, float, float, float, float, float) override { return false; }
    bool GetImageSize(const char*, int*, int*) override { return false; }
    bool CreateVirtualImage(std::shared_ptr<Panekit::IVirtualImage>*, int, int) override { return false; }

    // Hands the calls over by value, so a test can go through them while further frames are being
    // recorded.
    std::vector<RenderCall> Take();

  private:
    void Add(RenderCall call);
    std::mutex lock_;
    std::vector<RenderCall> calls_;
};

// The engine as the component sees it: it joins the window as the real one does and records every
// call that reaches it.
class RecordingEngine final : public IRuledrawInterface {
  public:
    void Init(IVideoWindow* window, const OutputDelegate* output) override;
    void SetRulesetup(const char* json, int type) override { Log("SetRulesetup", json, type); }
    // Logs before it answers, so a refused shape still shows up in the log. Set answer to false
    // beforehand to play an engine that refuses.
    bool SetCurShape(const char* name) override {
        Log("SetCurShape", name);
        return answer;
    }
    void SetCurDirection(const char* type, int direction) override { Log("SetCurDirection", type, direction); }
    void SetCurName(const char* name) override { Log("SetCurName", name); }
    void ReDrawCurShape(const char* type, const char* name) override { Log("ReDrawCurShape", type, name); }
    // Succeeds whatever answer holds, so a refused deletion cannot be played through that field.
    bool DeleteShape(const char* name, int index) override {
        Log("DeleteShape", name, index);
        return true;
    }
    void SetMaxPntNum(int a, int b) override { Log("SetMaxPntNum", a, b); }
    void SetFilterAndModeType(int a, int b) override { Log("SetFilterAndModeType", a, b); }
    void SetLineProperty(const char* name, int style, int colour, int width, const char* lane) override;
    void SetObjectConfig(const char* json) override { Log("SetObjectConfig", json); }
    bool SetCalibrateAndRules(const char* name, int index, int add) override {
        Log("SetCalibrateAndRules", name, index, add);
        return answer;
    }
    void SelectRule(const char* name, int index) override { Log("SelectRule", name, index); }
    void GetLength(const char* text) override { Log("GetLength", text); }
    void SetCurPtzID(int id) override { Log("SetCurPtzID", id); }
    void SetCurEnable(int on) override { Log("SetCurEnable", on); }
    bool AddShape(int type, const char* a, const char* b, int c, int d) override;
    void SetModuleIndex(int index) override { Log("SetModuleIndex", index); }
    void AddExcludeRegion(const char* name, int index) override { Log("AddExcludeRegion", name, index); }
    void DelExcludeRegion(const char* name, int index) override { Log("DelExcludeRegion", name, index); }
    void SetCurModule(int id) override { Log("SetCurModule", id); }
    void AddDetectionRegion(const char* name, int id) override { Log("AddDetectionRegion", name, id); }
    void DelDetectRegionShape() override { Log("DelDetectRegionShape"); }
    void SetTranslateCallback(TranslateCallback callback, intptr_t user) override;
    void SetAttribute(bool on) override { Log("SetAttribute", on ? 1 : 0); }
    void OnVideoRectChanged() override { Log("OnVideoRectChanged"); }

    void OnPointer(int, const _VIDEOLAYER_EVENT_PARAM& event);
    void OnDraw(int windowId, CDrawContext* context);
    std::vector<std::string> TakeCalls();

    // What SetCurShape, SetCalibrateAndRules and AddShape answer.
    bool answer = true;
    // Null until the engine is given a window, and not owned: the window has to outlive the uses
    // made through this pointer.
    IVideoWindow* window = nullptr;
    OutputDelegate output;
    TranslateCallback translate = nullptr;
    intptr_t translateUser = 0;
    std::vector<_VIDEOLAYER_EVENT_PARAM> pointerEvents;
    // Each frame: the window id and what the engine draws through the surface.
    std::vector<int> drawnWindows;
    // Empty until a test assigns it. Calling an empty std::function throws std::bad_function_call,
    // so a frame has to check it before running it.
    std::function<void(CDrawContext*)> drawScript;

  private:
    // Declared here without a body, although the inline overrides above use it. A source file that
    // instantiates it needs the definition in sight or an instantiation elsewhere with the same
    // argument types; otherwise the link fails.
    template <class... T>
    void Log(const char* name, T... values);
    std::mutex lock_;
    std::vector<std::string> calls_;
};

// One call of a page listener: its name and the arguments as (tag, number or text).
struct ListenerCall {
    std::string name;
    std::vector<int32_t> tags;
    std::vector<int64_t> numbers;
    std::vector<std::string> texts;
};

// Owns the component under test and plays the sets it talks to. The fields are public so that a
// test can change an answer between two steps; the private methods are the bodies behind the set
// slots and read those fields at the time of the call, so a change counts from the next question
// on.
class RulesetupHost {
  public:
    using DrawHandler = Partsdeck::IPlayerMgrSet::DrawHandler;

    // `withEngine`: whether the host's resolver finds the engine's exports.
    explicit RulesetupHost(bool withEngine = true);
    // Members go in reverse order of declaration, so windows_, draws_ and the listener records are
    // destroyed before owned_. If releasing the component still unregisters handlers, that release
    // has to happen in the destructor's body, while those containers exist.
    ~RulesetupHost();

    // The component as its loader makes it; `loaded` then fires "ImplComLoaded".
    Rulesetup::CRulesetup& Create(bool loaded = true);
    // Lets a test that used Create(false) look at the component before the signal and fire it
    // later. After Create(true) this is a second firing.
    void Loaded() { hostSignals.implComLoaded.Emit(); }
    void PreRelease() { hostSignals.implComPreRelease.Emit(); }
    Json::Value Call(const std::string& method, const Json::Value& params = Json::Value(Json::objectValue));
    // Changes the table and fires no signal; the component learns of the new player when it next
    // asks ActivePlayer.
    void SetActivePlayer(int windowId, int player) { activePlayers[windowId] = player; }
    void ReportStatus(int windowId, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status);
    void Mode(int mode) { modeSignal.Emit(mode); }
    // A window event of `kind` at (x, y) through the window's handlers; whether one took it.
    bool Event(int windowId, int kind, int x, int y);
    // One frame of the player through its draw signal.
    void DrawFrame(int player, HDC dc = nullptr);
    size_t DrawHandlers(int player);
    size_t WindowHandlers(int windowId);
    std::vector<ListenerCall> Listened();

    Foundation::CHostRegistries registries;
    ComponentContext context{};
    Foundation::CHostSignals hostSignals;
    Foundation::CSignal1<int> modeSignal;
    Foundation::CSignal2<int, const wpRect&> regionSignal;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts;
    RecordingRender render;
    bool renderShown = true;
    int selected = 0;
    std::map<int, int> activePlayers;
    std::map<int, wpRect> screenRects;  // slot 35
    std::map<int, wpRect> cellRects;    // slot 34
    std::map<int, bool> viewStates;     // what slot 32 answers; calls recorded below
    std::vector<std::pair<int, int>> viewStateCalls;
    int fullScreenCalls[2] = {0, 0};  // exits, enters
    int pictureWidth = 0, pictureHeight = 0, pictureAnswer = 0;
    bool withEngine;
    int releasedEngines = 0;
    // A plain pointer that owns nothing and is null at first; lifetime is the business of owned_.
    Rulesetup::CRulesetup* component = nullptr;
    // One pointer for the whole process, so two hosts alive at the same time would share it. Being
    // a static member that is not inline, it also needs its definition in exactly one source file.
    static RecordingEngine* engine;

  private:
    // The result is an untyped address which the caller casts to a function type, so the compiler
    // cannot notice when an export's signature and the caller's idea of it drift apart.
    void* Resolve(const char* module, const char* function);
    void OnReply(const char* text);
    void OnListener(const char* name, PageListenerArg* args, int count);
    int Selected() { return selected; }
    bool Register(int key, Foundation::IWinEventHandler* handler);
    bool Unregister(int key, Foundation::IWinEventHandler* handler);
    // Looking up a window that has no entry adds one with a value-initialised rectangle, so the
    // map grows by being asked. CellRect does the same.
    wpRect ScreenRect(int windowId) { return screenRects[windowId]; }
    wpRect CellRect(int windowId) { return cellRects[windowId]; }
    // Ignores the window and the device context: calls for different windows end up in the same
    // list. With renderShown false it gives null, which plays a window that has no render object.
    Panekit::IWindowRender* Renderer(int, HDC) { return renderShown ? &render : nullptr; }
    bool ViewState(int windowId, int value);
    // Counts and answers in one step. The increment comes first, so the first call compares 1 with
    // 0 and already reports success; Exit works alike on index 0.
    bool Enter() { return ++fullScreenCalls[1] > 0; }
    bool Exit() { return ++fullScreenCalls[0] > 0; }
    // Asks count first, so an unknown window yields 0 without leaving an entry in activePlayers,
    // unlike the rectangle lookups.
    int ActivePlayer(int windowId) { return activePlayers.count(windowId) ? activePlayers[windowId] : 0; }
    int PictureSize(int, int* width, int* height);
    bool ConnectAll(Partsdeck::IPlayerMgrSet::StatusHandler handler);
    bool ConnectDraw(int player, DrawHandler handler, Foundation::ISignal::IDestructor* owner);
    bool DisconnectDraw(int player, DrawHandler handler);
    const char* TranslateText(const char* key);

    std::shared_ptr<Rulesetup::CRulesetup> owned_;
    std::vector<Partsdeck::IPlayerMgrSet::StatusHandler> statusHandlers_;
    // A std::mutex cannot be taken twice by one thread. Handlers must therefore not run with it
    // held if they may connect or disconnect under the same lock.
    std::mutex drawLock_;
    std::map<int, std::vector<DrawHandler>> draws_;
    // Holds plain pointers per window, so a handler has to be unregistered before it is destroyed,
    // or the next event would call into freed memory.
    std::map<int, std::vector<Foundation::IWinEventHandler*>> windows_;
    std::mutex listenLock_;
    std::vector<ListenerCall> listened_;
    std::string translated_;
    HostTesting::PageTexts replies_;
};

}  // namespace RulesetupTesting
