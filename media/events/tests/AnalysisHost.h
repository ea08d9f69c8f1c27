/*
 * Builds a process in which overlay code runs against fakes in place of a player, a window and a
 * page. SetUp resets the loaded modules, takes a play port and registers interface sets whose
 * delegates are bound to fixture members. A test then pushes input through the fakes' signals
 * (Packet, Tracks, Paint) and reads the result from the renderer's labels, the drawer's call log
 * or the page texts gathered by OnPageText. Those texts hold replies and events in one list, which
 * Call and Events filter. An object under test must be destroyed before TearDown withdraws the
 * sets.
 */
#pragma once
// A host for the analysis overlay: the framework's registries and host signals, the play library
// and overlay drawer stand-ins loaded by module name from the install folder, and small fakes of the
// player manager (one player on a real play port), the display (a window whose renderer records the
// labels laid along points), the translations and the customer facts.
#include <gtest/gtest.h>
#include <json/json.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IIVSFrameAnalyCtrlSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/OverlayDrawer.h"
#include "media/events/CIntelligentDrawInforPublisherMgr.h"
#include "media/players/PlayLibrary.h"
#include "sdkshelf/panekit/PanekitApi.h"
#include "sdkshelf/reelcast/ReelcastSim.h"
#include "sdkshelf/sketchlay/SketchlaySim.h"

namespace AnalysisTesting {

// The one node, player and channel the fakes know. Another player gets -1 for port and channel,
// another node an empty rectangle and a null renderer.
constexpr int kNode = 3;
constexpr int kPlayer = 7;
constexpr int kChannel = 2;

// One DrawPolygonLabel call, with text and points copied so that it can be checked after the
// caller's buffers are gone.
struct Label {
    std::string text;
    std::vector<Panekit::wpPoint> points;
    int size;
    float red, green, blue, alpha;
    int textFlag, drawLine;
};

// Records the labels laid along points; everything else draws nothing.
class LabelRenderer : public Panekit::IWindowRender {
  public:
    void DrawRectangle(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, int, float, Panekit::wpColor) override {}
    void DrawLine(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, int, float, Panekit::wpColor) override {}
    void DrawPointMark(HDC, Panekit::wpPoint, int, float, Panekit::wpColor, int) override {}
    void FillTwoColours(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor,
                        Panekit::wpColor) override {}
    void FillRectangle(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor) override {}
    // Answers false and leaves both out parameters unwritten, so a caller must not read a size
    // after it.
    bool MeasureText(HDC, const wpRect*, const Panekit::wpPen*, const char*, float*, float*) override { return false; }
    void DrawTextInBox(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, const Panekit::wpPen*, const char*, int,
                       int, int) override {}
    void DrawTextAt(HDC, Panekit::wpPoint, const Panekit::wpPen*, const char*, int, int) override {}
    void DrawEllipse(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void DrawBox(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void FillEllipse(HDC, float, float, float, float, float, Panekit::wpColor, Panekit::wpColor) override {}
    // A null text is stored as an empty string, because building a std::string from null is
    // undefined. The points are copied as the range from points to points + count, so count must
    // match the array.
    void DrawPolygonLabel(HDC, int, const char* text, const Panekit::wpPoint* points, int count, int size, float red,
                          float green, float blue, float alpha, int textFlag, int drawLine) override {
        std::lock_guard<std::mutex> lock(mutex_);
        labels_.push_back(Label{text == nullptr ? "" : text, std::vector<Panekit::wpPoint>(points, points + count), size,
                                red, green, blue, alpha, textFlag, drawLine});
    }
    void DrawArrow(HDC, Panekit::wpPoint, Panekit::wpPoint, float, Panekit::wpColor) override {}
    bool DrawImageFile(HDC, const char*, float, float, float, float, float, float) override { return false; }
    bool GetImageSize(const char*, int*, int*) override { return false; }
    bool CreateVirtualImage(std::shared_ptr<Panekit::IVirtualImage>*, int, int) override { return false; }

    // Swaps the list out under the lock, so a result holds the labels since the previous Take; a
    // second call with no paint between them returns an empty list.
    std::vector<Label> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Label> labels;
        labels.swap(labels_);
        return labels;
    }

  private:
    std::mutex mutex_;
    std::vector<Label> labels_;
};

// One signal of each kind serves all players: the connect methods ignore the player number, so a
// handler hears every emit and has to tell players apart by the signal's own arguments.
struct FakePlayers {
    // Written by GetFreePort in SetUp and read by the port lookup, Paint, Overlay and QueueExtra,
    // which keeps them on the same port.
    int port = 0;
    int channel = kChannel;
    using DrawSignal = Foundation::CSignal<bool(int, long, HDC)>;
    using DataSignal = Foundation::CSignal<bool(int, char*, long, long, long, void*)>;
    using StatusSignal = Foundation::CSignal<bool(int, int, Partsdeck::IPlayerMgrSet::PlayerStatus,
                                                  Partsdeck::IPlayerMgrSet::PlayingSubState)>;
    DrawSignal draw;
    DataSignal data;
    StatusSignal status;

    int GetPlayPort(int player) { return player == kPlayer ? port : -1; }
    int GetPlayChannel(int player) { return player == kPlayer ? channel : -1; }
    // An unknown node answers 0 here, not the -1 of the two lookups above.
    int GetActivePlayer(int node) { return node == kNode ? kPlayer : 0; }
    bool ConnectDraw(int, Partsdeck::IPlayerMgrSet::DrawHandler handler) { return draw.ConnectDelegate(handler); }
    bool DisconnectDraw(int, Partsdeck::IPlayerMgrSet::DrawHandler handler) { return draw.DisconnectDelegate(handler); }
    bool ConnectData(int, Partsdeck::IPlayerMgrSet::DecodedFrameHandler handler) { return data.ConnectDelegate(handler); }
    bool DisconnectData(int, Partsdeck::IPlayerMgrSet::DecodedFrameHandler handler) {
        return data.DisconnectDelegate(handler);
    }
    bool ConnectAllStatus(Partsdeck::IPlayerMgrSet::StatusHandler handler) { return status.ConnectDelegate(handler); }
};

struct FakeDisplay {
    LabelRenderer renderer;
    // Root, display and client rectangle of the node at once; a test that changes it resizes all
    // three.
    wpRect rect{0, 0, 640, 480};
    std::vector<Foundation::IWinEventHandler*> handlers;
    // Keeps the raw pointer without owning it, so a handler must unregister before it is
    // destroyed. The node is ignored.
    bool Register(int, Foundation::IWinEventHandler* handler) {
        handlers.push_back(handler);
        return true;
    }
    bool Unregister(int, Foundation::IWinEventHandler* handler) {
        // Drops every entry equal to the handler. A handler that was not registered changes
        // nothing and is still answered with true.
        handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
        return true;
    }
    wpRect Root() { return rect; }
    wpRect Rect(int node) { return node == kNode ? rect : wpRect{0, 0, 0, 0}; }
    // Points at a member of this fake: the caller must not delete it.
    Panekit::IWindowRender* Renderer(int node, HDC) { return node == kNode ? &renderer : nullptr; }
    bool IsFullScreen() { return false; }
    HWND Window(int) { return nullptr; }
};

struct FakeFacts {
    std::string product = "Other";
    std::map<std::string, std::string> words;
    // The pointer goes into product and stays valid until a test assigns another product.
    const char* Product() { return product.c_str(); }
    const char* Translate(const char* key) {
        // A null key is looked up as an empty string, as std::string cannot be built from null. A
        // key without an entry is returned as it came, null included; with "ivs.NonMotorDoor"
        // mapped to "Door", that key gives "Door" and an unmapped "ivs.Face" gives "ivs.Face".
        auto found = words.find(key == nullptr ? "" : key);
        return found == words.end() ? key : found->second.c_str();
    }
};

class AnalysisHost : public ::testing::Test {
  public:
    // The sink is bound while texts_ and textsMutex_, declared further down, are not yet
    // constructed, so no text may be sent through it before this constructor has ended.
    AnalysisHost() : registries_(Foundation::CPageCallDispatcher::TextSink(this, &AnalysisHost::OnPageText)) {}

    // Runs from the outside in: module folder, context, signals, simulators, port and last the
    // interface sets. A derived fixture calls it before it touches context_ or analysisSet_, which
    // are not usable earlier.
    void SetUp() override {
        // PP_OUT_DIR names the folder the modules are loaded from; without it the current
        // directory is taken.
        const char* out = std::getenv("PP_OUT_DIR");
        modules_.SetHostFolder(out == nullptr ? "." : out);
        registries_.FillContext(context_, &modules_);
        // Bound after FillContext, so that these two delegates stand whatever the context was
        // filled with.
        context_.ResolveFunction.bind(&modules_, &ModuleManager::ResolveFunction);
        context_.SendPageText.bind(this, &AnalysisHost::OnPageText);
        signals_.RegisterIn(registries_.Signals());
        registries_.Signals().RegisterSignal("FuncStatusChangedSignal", &funcStatus_);
        // Both exports are looked up before they are called: an export that cannot be resolved
        // ends this function with a failed assertion, not with a call through a null pointer.
        ASSERT_NE(Sim<ReelcastSim::ResetFn>(Avcore::kPlayLibraryModule, "REEL_Sim_Reset"), nullptr);
        ASSERT_NE(Sim<SketchlaySim::ResetFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_Reset"), nullptr);
        Sim<ReelcastSim::ResetFn>(Avcore::kPlayLibraryModule, "REEL_Sim_Reset")();
        Sim<SketchlaySim::ResetFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_Reset")();
        // Taken after the resets, so the port belongs to the fresh simulator state of this test.
        // The answer 1 means success.
        ASSERT_EQ(Avcore::Reel::GetFreePort(&context_, &players_.port), 1);
        RegisterSets();
    }

    void TearDown() override {
        registries_.ClearMethods();
        registries_.ClearInterfaces();
        Sim<ReelcastSim::ResetFn>(Avcore::kPlayLibraryModule, "REEL_Sim_Reset")();
        Sim<SketchlaySim::ResetFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_Reset")();
    }

    // Delegates that are not bound here stay as the zero fill left them. Code under test that
    // starts to use a further one needs its binding added here or in the test.
    void RegisterSets() {
        auto players = Register<Partsdeck::IPlayerMgrSet>();
        players->GetPlayPort.bind(&players_, &FakePlayers::GetPlayPort);
        players->GetPlayChannel.bind(&players_, &FakePlayers::GetPlayChannel);
        players->GetActivePlayer.bind(&players_, &FakePlayers::GetActivePlayer);
        players->ConnectOverlayDraw.bind(&players_, &FakePlayers::ConnectDraw);
        players->DisconnectOverlayDraw.bind(&players_, &FakePlayers::DisconnectDraw);
        players->ConnectDecodedFrame.bind(&players_, &FakePlayers::ConnectData);
        players->DisconnectDecodedFrame.bind(&players_, &FakePlayers::DisconnectData);
        players->ConnectAllPlayerStatus.bind(&players_, &FakePlayers::ConnectAllStatus);
        auto display = Register<Partsdeck::IMultiNodeDisplayMgrSet>();
        display->RegisterWinEventHandler.bind(&display_, &FakeDisplay::Register);
        display->UnregisterWinEventHandler.bind(&display_, &FakeDisplay::Unregister);
        display->GetRootRect.bind(&display_, &FakeDisplay::Root);
        // Display and client rectangle come from the same function, so the fake window has no
        // border between them.
        display->GetWindowDisplayRect.bind(&display_, &FakeDisplay::Rect);
        display->GetWindowClientRect.bind(&display_, &FakeDisplay::Rect);
        display->GetWindowRenderer.bind(&display_, &FakeDisplay::Renderer);
        display->IsFullScreen.bind(&display_, &FakeDisplay::IsFullScreen);
        display->GetWindowHandle.bind(&display_, &FakeDisplay::Window);
        auto customer = Register<Partsdeck::ICustomerInfoSet>();
        customer->GetProductType.bind(&facts_, &FakeFacts::Product);
        auto translations = Register<Partsdeck::ITranslationTableSet>();
        translations->Translate.bind(&facts_, &FakeFacts::Translate);
        // Registered without any binding; a test binds what its subject asks, as the elevator
        // fixture does with IsRuleEnabled.
        analysisSet_ = Register<Partsdeck::IIVSFrameAnalyCtrlSet>();
        publishers_ = Foundation::CSharedPtr<Avcore::CIntelligentDrawInforPublisherMgr>(
            new Avcore::CIntelligentDrawInforPublisherMgr(&context_));
        // The holder lives for this call, while publishers_ keeps the fixture's own reference to
        // the manager.
        Foundation::Any holder(publishers_);
        registries_.Interfaces().RegisterInterface(
            "", Foundation::TypeNameKey<Avcore::CIntelligentDrawInforPublisherMgr>(), &holder);
    }

    template <class Set>
    Foundation::CSharedPtr<Set> Register() {
        // The set is registered first and bound by the caller afterwards. That works because the
        // holder and the returned pointer share one object. The key is an empty name plus the type
        // name, so code under test has to ask with the same pair.
        auto set = Foundation::MakeZeroFilledShared<Set>();
        Foundation::Any holder(set);
        registries_.Interfaces().RegisterInterface("", Foundation::TypeNameKey<Set>(), &holder);
        return set;
    }

    template <class Fn>
    Fn Sim(const char* module, const char* name) {
        // The cast is unchecked: Fn must have the exact signature and calling convention of the
        // export.
        return reinterpret_cast<Fn>(modules_.ResolveFunction(module, name));
    }
    SketchlaySim::OverlayState Overlay() {
        // Starts zeroed, so a field the drawer does not write reads as 0.
        SketchlaySim::OverlayState state{};
        Sim<SketchlaySim::GetOverlayStateFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_GetOverlayState")(players_.port,
                                                                                                       &state);
        return state;
    }
    std::string DrawerLog() {
        std::string text(1 << 20, '\0');
        // The arguments are evaluated before resize runs, so the drawer sees the full 1,048,576
        // bytes; its answer then becomes the length of the text.
        text.resize(static_cast<size_t>(Sim<SketchlaySim::GetCallLogFn>(Avcore::kOverlayDrawerModule,
                                                                        "SKETCH_Sim_GetCallLog")(
            text.data(), static_cast<int>(text.size()))));
        return text;
    }
    // The logged lines that begin with the prefix.
    std::vector<std::string> DrawerCalls(const std::string& prefix) {
        std::vector<std::string> lines;
        std::string log = DrawerLog();
        size_t at = 0;
        while (at < log.size()) {
            size_t end = log.find('\n', at);
            // A last line without a line break still counts. For "a\nb" the first pass takes "a"
            // and sets at to 2, the second finds no break, takes "b" and sets at to 4, which ends
            // the loop.
            if (end == std::string::npos) {
                end = log.size();
            }
            std::string line = log.substr(at, end - at);
            // With start position 0, rfind can match at the beginning alone, which makes this a
            // prefix test without a scan of the whole line.
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
            }
            at = end + 1;
        }
        return lines;
    }
    void ClearDrawerLog() {
        Sim<SketchlaySim::ClearCallLogFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_ClearCallLog")();
    }
    void QueueExtra(int type, const std::vector<unsigned char>& buffer) {
        ASSERT_EQ(Sim<SketchlaySim::QueueExtraBufferFn>(Avcore::kOverlayDrawerModule, "SKETCH_Sim_QueueExtraBuffer")(
                      players_.port, type, buffer.data(), static_cast<int>(buffer.size())),
                  1);
    }
    std::string P() const { return std::to_string(players_.port); }

    // An analysis packet of the player, as the play library hands it over.
    void Packet(long type, std::string data) {
        // The same length goes into both length arguments; a test that needs them to differ emits
        // on players_.data itself. The buffer is this call's own copy and ends with it, so a
        // handler has to copy what it keeps.
        players_.data.Emit(kPlayer, data.data(), type, static_cast<long>(data.size()), static_cast<long>(data.size()),
                           nullptr);
    }
    // A track packet: int32 count and the objects.
    void Tracks(long type, const std::vector<SketchlayApi::TrackObject>& objects) {
        // Two objects give 4 + 2 * sizeof(TrackObject) bytes; an empty list gives four bytes
        // holding the count 0.
        std::string data(4 + objects.size() * sizeof(SketchlayApi::TrackObject), '\0');
        const int32_t count = static_cast<int32_t>(objects.size());
        std::memcpy(data.data(), &count, 4);
        std::memcpy(data.data() + 4, objects.data(), objects.size() * sizeof(SketchlayApi::TrackObject));
        Packet(type, data);
    }
    // Passes a null device context, which is enough because the fake renderer ignores that
    // argument.
    void Paint() { players_.draw.Emit(kNode, players_.port, nullptr); }

    // Sends a request and looks for its reply as soon as the dispatch returns, so it suits methods
    // that answer synchronously. No reply and a reply without a result both come back as a null
    // value.
    Json::Value Call(const std::string& method, const Json::Value& params) {
        Json::Value request;
        request["method"] = method;
        request["params"] = params;
        request["id"] = ++nextId_;
        registries_.Dispatcher().DispatchRequest(Foundation::WriteFastJson(request));
        // Locked after the dispatch, not before: the reply arrives through OnPageText, which takes
        // this same non-recursive mutex.
        std::lock_guard<std::mutex> lock(textsMutex_);
        for (const std::string& text : texts_) {
            Json::Value reply;
            // Events and earlier replies are in the list too; the id, raised for this call, picks
            // out the right one.
            if (Foundation::ParseJson(text, reply) && reply.isObject() && reply["id"] == nextId_) {
                return reply["result"];
            }
        }
        return Json::Value();
    }
    // Returns the params of the events with this name in order of arrival. Nothing is removed, so
    // a later call finds the same events again along with newer ones.
    std::vector<Json::Value> Events(const std::string& name) {
        std::vector<Json::Value> found;
        std::lock_guard<std::mutex> lock(textsMutex_);
        for (const std::string& text : texts_) {
            Json::Value event;
            if (Foundation::ParseJson(text, event) && event.isObject() && event["event"] == name) {
                found.push_back(event["params"]);
            }
        }
        return found;
    }
    void OnPageText(const char* text) {
        std::lock_guard<std::mutex> lock(textsMutex_);
        texts_.push_back(text == nullptr ? "" : text);
    }

    // Members are destroyed in reverse order, so the module manager outlives the registries,
    // signals and publishers below it, whose context resolves functions through it.
    ModuleManager modules_;
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CHostSignals signals_;
    Foundation::CSignal3<char*, int, bool> funcStatus_;
    FakePlayers players_;
    FakeDisplay display_;
    FakeFacts facts_;
    Foundation::CSharedPtr<Partsdeck::IIVSFrameAnalyCtrlSet> analysisSet_;
    Foundation::CSharedPtr<Avcore::CIntelligentDrawInforPublisherMgr> publishers_;
    std::mutex textsMutex_;
    std::vector<std::string> texts_;
    // Raised before use, so the first request has the id 1.
    int nextId_ = 0;
};

}  // namespace AnalysisTesting
