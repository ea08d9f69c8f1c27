#include "media/overlays/CMediaRenderCtrl.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/WindowViewRects.h"
#include "media/overlays/CMediaRenderFactory.h"
#include "media/overlays/CPictureRender.h"
#include "media/overlays/RepaintOverlay.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using PlayerStatus = Partsdeck::IPlayerMgrSet::PlayerStatus;

constexpr const char* kPreview = "Preview";
constexpr const char* kMulti = "Multi";
constexpr const char* kCheckBox = "CheckBox";
constexpr float kTitleBarHeight = 20;
constexpr float kSmallestSide = 10;

bool HasSmallSide(const wpRect& rect) {
    return rect.right - rect.left < kSmallestSide || rect.bottom - rect.top < kSmallestSide;
}

// The item's "Param" as an object that members can be set on.
Json::Value& ParamOf(Json::Value& item) {
    Json::Value& param = item["Param"];
    if (!param.isObject()) {
        param = Json::Value(Json::objectValue);
    }
    return param;
}

// Where a "Picture" item draws a picture file into its cell; false for any other item.
bool PictureOfItem(const Json::Value& item, const Json::Value& parameters, const wpRect& cell,
                   DecodedPictures::Place* place) {
    return item.isObject() && item["Type"] == "Picture" && item["Media"].isString() &&
           CPictureRender::PlaceOf(item["Media"].asCString(), parameters, cell, place);
}

}  // namespace

// Counts a draw connection for as long as the player's draw signal holds it: the signal lets it go
// once the connection has ended and no draw of it runs any more.
class CMediaRenderCtrl::DrawLink : public Foundation::ISignal::IDestructor {
  public:
    explicit DrawLink(CMediaRenderCtrl& owner) : owner_(owner) {
        std::lock_guard<std::mutex> lock(owner_.linksMutex_);
        ++owner_.drawLinks_;
    }
    ~DrawLink() override {
        // Told under the lock: the owner cannot end before this returns.
        std::lock_guard<std::mutex> lock(owner_.linksMutex_);
        --owner_.drawLinks_;
        owner_.linksEnded_.notify_all();
    }
    void Notify() override {}

  private:
    CMediaRenderCtrl& owner_;
};

CMediaRenderCtrl::CMediaRenderCtrl(const ComponentContext* context)
    : repaintHandler_(this, &CMediaRenderCtrl::OnRepaintTimer),
      catchUpHandler_(this, &CMediaRenderCtrl::OnCatchUpTimer) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CMediaRenderCtrl;
    using Handler = fastdelegate::FastDelegate0<>;
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    bindings_.Connect("commonComExitSignal", Handler(this, &C::OnCommonComExit));
    using Foundation::MakeComMethod;
    // Page method "EnableRenderViewLayout": turns window node into a picture wall for page "Preview" (one
    // picture and an information line) or "Multi" (a wall of panes), moving it there from the window it was
    // bound to; false for another page or a window not shown, which leave the wall shown as it is.
    bindings_.RegisterMethod("EnableRenderViewLayout", 0,
                             MakeComMethod(this, &C::EnableRenderViewLayout, "page", "node"));
    // Page method "UnableRenderViewLayout": gives the window back to its video; true.
    bindings_.RegisterMethod("UnableRenderViewLayout", 0, MakeComMethod(this, &C::UnableRenderViewLayout));
    // Page method "DisplayMediaByRuleOnPreview": shows a group (five objects: the picture, then the
    // information line's text, picture, text and box) in the "Preview" window node; 0, -1 when the window is
    // not in that mode, -2 for a bad group.
    bindings_.RegisterMethod("DisplayMediaByRuleOnPreview", 0,
                             MakeComMethod(this, &C::DisplayMediaByRuleOnPreview, "node", "data"));
    // Page method "DisplayOneGroupMediaOnMulti": shows one group in the pane its first object's "Index" names
    // (0-24) of the "Multi" window node; 0, -1 when not in that mode, -2 for a bad group.
    bindings_.RegisterMethod("DisplayOneGroupMediaOnMulti", 0,
                             MakeComMethod(this, &C::DisplayOneGroupMediaOnMulti, "node", "data"));
    // Page method "DisplayMultiGroupMediaOnMulti": shows a list of groups in their panes of the "Multi"
    // window node (bad ones skipped); 0, -1 when not in that mode, -2 for a list that is not one.
    bindings_.RegisterMethod("DisplayMultiGroupMediaOnMulti", 0,
                             MakeComMethod(this, &C::DisplayMultiGroupMediaOnMulti, "node", "data"));
    // Page method "DisplayDefaultRender": empties the wall back to its default panes; false when no wall is
    // on.
    bindings_.RegisterMethod("DisplayDefaultRender", 0, MakeComMethod(this, &C::DisplayDefaultRender));
    // Page method "SetCurIndexOfMultiView": the wall shows (index + 1) x (index + 1) panes; false beyond the
    // largest wall.
    bindings_.RegisterMethod("SetCurIndexOfMultiView", 0,
                             MakeComMethod(this, &C::SetCurIndexOfMultiView, "index"));
    // Page method "SetMaxNumOfMultiView": the largest wall (num per side) the check boxes offer; false
    // outside 1 to the most boxes.
    bindings_.RegisterMethod("SetMaxNumOfMultiView", 0, MakeComMethod(this, &C::SetMaxNumOfMultiView, "num"));
}

CMediaRenderCtrl::~CMediaRenderCtrl() {
    bindings_.Release();
    alive_->store(false);
    if (drawPlayer_ != 0) {
        LeavePlayer();
    }
    WaitForDrawLinks();
}

void CMediaRenderCtrl::WaitForDrawLinks() {
    std::unique_lock<std::mutex> lock(linksMutex_);
    linksEnded_.wait(lock, [this] { return drawLinks_ == 0; });
}

void CMediaRenderCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    texts_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
    bindings_.Connect("videoPlayWinRegionChangeSignal", fastdelegate::FastDelegate2<int, const wpRect&>(
                                                            this, &CMediaRenderCtrl::OnRegionChange));
}

void CMediaRenderCtrl::OnCommonComExit() {
    KillTimer(repaintTimer_);
    KillTimer(catchUpTimer_);
    // The windows go after this signal: the view must not keep a handler into this object.
    UnableRenderViewLayout();
}

// Display helpers.

int CMediaRenderCtrl::WindowIdOf(int node) const {
    return display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(node, 0) : -1;
}

wpRect CMediaRenderCtrl::VideoRect() const {
    // The wall is drawn into the view's own canvas: the view's own rectangle, not its cell.
    return Partsdeck::WindowViewRects::DrawRect(display_.get(), windowId_);
}

void CMediaRenderCtrl::SetFullScreen(bool on) {
    if (display_ && !display_->SetFullscreen.empty()) {
        display_->SetFullscreen(on);
    }
}

// Page methods.

bool CMediaRenderCtrl::EnableRenderViewLayout(const char* page, int node) {
    // A page other than the two walls is refused before the wall shown now is touched.
    if (page == nullptr || (std::strcmp(page, kPreview) != 0 && std::strcmp(page, kMulti) != 0) || node < 0 ||
        !display_) {
        return false;
    }
    const int visible = display_->GetVisibleCount.empty() ? 0 : display_->GetVisibleCount();
    const int windowId = WindowIdOf(node);
    if (node >= visible || windowId <= 0) {
        return false;
    }
    // The same page on the same window changes nothing; on another window the wall moves there.
    if (page_ == page && node_ == node) {
        return true;
    }
    if (repaintTimer_ == 0 && timers_ && !timers_->AddTimer.empty()) {
        repaintTimer_ = timers_->AddTimer(kRepaintIntervalMs, &repaintHandler_);
    }
    UnableRenderViewLayout();
    {
        Lock lock(mutex_);
        page_ = page;
        node_ = node;
        windowId_ = windowId;
    }
    if (!display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(node_, this);
    }
    const wpRect video = VideoRect();
    view_ = display_->GetWindowView.empty() ? nullptr : display_->GetWindowView(windowId_);
    if (view_ != nullptr) {
        view_->SetActiveTest(Panekit::ActiveTest(this, &CMediaRenderCtrl::IsEnabled));
    }
    bool described = false;
    {
        Lock lock(mutex_);
        displayState_ = kWall;
        enabled_ = 1;
        layout_ = std::make_unique<CMediaLayout>(
            &context_, wpRect{0, 0, video.right - video.left, video.bottom - video.top});
        if (page_ == kPreview) {
            layout_->SetPreview();
        } else {
            // The wall keeps the size chosen before the layout was last unbound.
            layout_->SetMulti(wallIndex_ + 1);
        }
        described = BuildDefaultDescription(description_);
    }
    if (!described) {
        UnableRenderViewLayout();
        return false;
    }
    drawPlayer_ = 0;
    SetViewDrawing(true);
    UseDrawPath();
    RequestRedraw();
    return true;
}

bool CMediaRenderCtrl::UnableRenderViewLayout() {
    if (enabled_ == 0) {
        return true;
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(node_, this);
    }
    Panekit::IView* live = LiveView();
    if (live != nullptr) {
        live->SetActiveTest(Panekit::ActiveTest());
    }
    if (drawPlayer_ != 0) {
        // The frames show alone again from the next one; the overlay drops the wall at once.
        LeavePlayer();
        RepaintOverlay(display_.get(), windowId_);
    } else if (live != nullptr) {
        SetViewDrawing(false);
        // Repainted at once: the view is forgotten here, so the coalesced repaint could not reach it.
        live->Redraw(true);
    }
    view_ = nullptr;
    RequestRedraw();
    Lock lock(mutex_);
    layout_.reset();
    checkBox_.reset();
    node_ = -1;
    windowId_ = -1;
    enabled_ = 0;
    page_.clear();
    description_ = Json::Value();
    selectedPane_ = 0;
    displayState_ = kWall;
    return true;
}

// The draw path.

Panekit::IView* CMediaRenderCtrl::LiveView() const {
    // A relayout may have replaced the window's view: only the one still shown is touched.
    Panekit::IView* live =
        display_ && !display_->GetWindowView.empty() ? display_->GetWindowView(windowId_) : nullptr;
    return view_ != nullptr && live == view_ ? view_ : nullptr;
}

void CMediaRenderCtrl::SetViewDrawing(bool on) {
    if (Panekit::IView* view = LiveView()) {
        view->SetDrawHandler(on ? Panekit::DrawHandler(this, &CMediaRenderCtrl::OnDraw)
                                : Panekit::DrawHandler());
    }
}

void CMediaRenderCtrl::UseDrawPath(int closingPlayer) {
    if (enabled_ == 0) {
        return;
    }
    int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(windowId_) : 0;
    if (player == closingPlayer) {
        player = 0;
    }
    if (player == drawPlayer_) {
        return;
    }
    if (drawPlayer_ != 0) {
        LeavePlayer();
    } else {
        SetViewDrawing(false);
    }
    if (player > 0) {
        JoinPlayer(player);
    } else {
        SetViewDrawing(true);
    }
    RequestRedraw();
}

void CMediaRenderCtrl::JoinPlayer(int playerId) {
    drawPlayer_ = playerId;
    if (!players_) {
        return;
    }
    if (!players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId,
                              Partsdeck::IPlayerMgrSet::DrawHandler(this, &CMediaRenderCtrl::OnPlayerDraw),
                              new DrawLink(*this));
    }
    if (!players_->ConnectPlayerStatus.empty()) {
        players_->ConnectPlayerStatus(
            playerId, Partsdeck::IPlayerMgrSet::StatusHandler(this, &CMediaRenderCtrl::OnPlayerStatus));
    }
}

void CMediaRenderCtrl::LeavePlayer() {
    const int playerId = drawPlayer_;
    drawPlayer_ = 0;
    if (!players_) {
        return;
    }
    if (!players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(
            playerId, Partsdeck::IPlayerMgrSet::DrawHandler(this, &CMediaRenderCtrl::OnPlayerDraw));
    }
    if (!players_->DisconnectPlayerStatus.empty()) {
        players_->DisconnectPlayerStatus(
            playerId, Partsdeck::IPlayerMgrSet::StatusHandler(this, &CMediaRenderCtrl::OnPlayerStatus));
    }
}

bool CMediaRenderCtrl::OnPlayerStatus(int, int playerId, PlayerStatus status,
                                      Partsdeck::IPlayerMgrSet::PlayingSubState) {
    // A live player says it plays from the device's thread: the path changes on the component thread.
    const int closing = status == Partsdeck::IPlayerMgrSet::PlayerClosed ? playerId : 0;
    RunOrPostWhileAlive(&context_, alive_, [this, closing] { UseDrawPath(closing); });
    return true;
}

void CMediaRenderCtrl::Repaint(bool all) {
    if (drawPlayer_ != 0) {
        // The whole wall is drawn over the next frame or overlay paint.
        RepaintOverlay(display_.get(), windowId_);
        return;
    }
    Panekit::IView* view = LiveView();
    if (view == nullptr) {
        return;
    }
    if (all) {
        view->Redraw(true);
    } else {
        view->RedrawPart(false);
    }
}

int CMediaRenderCtrl::CheckDisplayCall(int node, const char* data, const char* page) const {
    if (enabled_ == 0 || node != node_ || page_ != page || data == nullptr || *data == '\0') {
        return -1;
    }
    return 0;
}

bool CMediaRenderCtrl::IsGroup(const Json::Value& group) {
    if (!group.isArray() || group.size() <= 4) {
        return false;
    }
    for (Json::ArrayIndex i = 0; i < 5; ++i) {
        if (!group[i].isObject()) {
            return false;
        }
    }
    return true;
}

void CMediaRenderCtrl::SetInfoLine(const Json::Value& group) {
    Json::Value& data = description_["Data"];
    data[kInfoItem] = Item(5, 1, "PlainText", group[1]["Media"], Json::Value());
    Json::Value pictureMode(Json::objectValue);
    pictureMode["Mode"] = 1;
    data[kInfoItem + 1] = Item(5, 2, "Picture", group[2]["Media"], pictureMode);
    data[kInfoItem + 2] = Item(5, 3, "PlainText", group[3]["Media"], Json::Value());
    data[kInfoItem + 3] = Item(5, 4, "SolidBox", group[4]["Media"], group[4]["Param"]);
}

void CMediaRenderCtrl::SetPaneMedia(const Json::Value& first) {
    Json::Value& item = description_["Data"][first["Index"].asInt()];
    item["Media"] = first["Media"];
    ParamOf(item)["Align"] = 1;
}

int CMediaRenderCtrl::DisplayMediaByRuleOnPreview(int node, const char* data) {
    if (CheckDisplayCall(node, data, kPreview) != 0) {
        return -1;
    }
    Json::Value group;
    if (!Foundation::ParseJson(data, group) || !IsGroup(group)) {
        return -2;
    }
    {
        Lock lock(mutex_);
        Json::Value& picture = description_["Data"][0];
        picture["Media"] = group[0]["Media"];
        Json::Value align(Json::objectValue);
        align["Align"] = 1;
        picture["Param"] = align;
        SetInfoLine(group);
        RequestRedraw();
    }
    DecodeNamedPictures();
    return 0;
}

// A group of a wall: five objects, the first naming its pane. Panes are 0..24; a larger index would
// overwrite the check boxes or the information line.
static bool IsPaneGroup(const Json::Value& group) {
    if (!group.isArray() || group.size() <= 4 || !group[0].isObject() || !group[0]["Index"].isInt()) {
        return false;
    }
    const int index = group[0]["Index"].asInt();
    return index >= 0 && index < CMediaRenderCtrl::kPaneItems;
}

int CMediaRenderCtrl::DisplayOneGroupMediaOnMulti(int node, const char* data) {
    if (CheckDisplayCall(node, data, kMulti) != 0) {
        return -1;
    }
    Json::Value group;
    if (!Foundation::ParseJson(data, group) || !IsPaneGroup(group) || !IsGroup(group)) {
        return -2;
    }
    bool pending = false;
    {
        Lock lock(mutex_);
        SetPaneMedia(group[0]);
        SetInfoLine(group);
        pending = dirty_;
        if (!pending) {
            partialPane_ = group[0]["Index"].asInt();
            partialRedraw_ = true;
        }
    }
    // The pictures are asked for as the page names them (decoded at once with no worker: the repaint
    // that follows draws them); the layout's changes ask at the next tick.
    DecodeNamedPictures();
    if (!pending) {
        Repaint(false);
    }
    return 0;
}

int CMediaRenderCtrl::DisplayMultiGroupMediaOnMulti(int node, const char* data) {
    if (CheckDisplayCall(node, data, kMulti) != 0) {
        return -1;
    }
    Json::Value groups;
    if (!Foundation::ParseJson(data, groups) || !groups.isArray()) {
        return -2;
    }
    {
        Lock lock(mutex_);
        for (Json::ArrayIndex i = 0; i < groups.size(); ++i) {
            const Json::Value& group = groups[i];
            if (!IsPaneGroup(group) || !IsGroup(group)) {
                continue;
            }
            SetPaneMedia(group[0]);
            if (i + 1 == groups.size()) {
                SetInfoLine(group);
            }
        }
        RequestRedraw();
    }
    DecodeNamedPictures();
    return 0;
}

bool CMediaRenderCtrl::DisplayDefaultRender() {
    if (enabled_ == 0 || page_.empty()) {
        return false;
    }
    Json::Value description;
    if (!BuildDefaultDescription(description)) {
        return false;
    }
    {
        Lock lock(mutex_);
        description_ = description;
    }
    RequestRedraw();
    return true;
}

bool CMediaRenderCtrl::SetCurIndexOfMultiView(int index) {
    if (index < 0 || index >= wallMax_ || !layout_) {
        return false;
    }
    Lock lock(mutex_);
    layout_->SetMulti(index + 1);
    PlacePanes(index + 1);
    wallIndex_ = index;
    if (index != 0) {
        MarkSelectedPane(selectedPane_);
    } else {
        Json::Value& data = description_["Data"];
        for (int pane = 0; pane < kPaneItems; ++pane) {
            if (data[pane].isObject()) {
                ParamOf(data[pane])["Mode"] = 0;
            }
        }
    }
    SetCheckBoxItem(index);
    RequestRedraw();
    return true;
}

bool CMediaRenderCtrl::SetMaxNumOfMultiView(int num) {
    if (num < 1 || num > kMostWallBoxes) {
        return false;
    }
    Lock lock(mutex_);
    wallMax_ = num;
    Json::Value& data = description_["Data"];
    if (data.isArray() && data.size() > static_cast<Json::ArrayIndex>(kCheckBoxItem) &&
        data[kCheckBoxItem].isObject()) {
        ParamOf(data[kCheckBoxItem])["Max"] = num;
    }
    if (num - 1 < wallIndex_ && !SetCurIndexOfMultiView(num - 1)) {
        // Without a layout the smaller wall is kept for the next one.
        wallIndex_ = num - 1;
    }
    RequestRedraw();
    return true;
}

// The description.

Json::Value CMediaRenderCtrl::Item(int row, int column, const char* type, const Json::Value& media,
                                   const Json::Value& param) {
    Json::Value item(Json::objectValue);
    item["Row"] = row;
    item["Col"] = column;
    item["Type"] = type;
    item["Media"] = media;
    item["Param"] = param;
    return item;
}

bool CMediaRenderCtrl::BuildDefaultDescription(Json::Value& out) const {
    Json::Value data(Json::arrayValue);
    if (page_ == kPreview) {
        data[0] = Item(0, 0, "Picture", "BackGround", Json::Value());
    } else if (page_ == kMulti) {
        const int n = wallIndex_ + 1;
        for (int pane = 0; pane < kPaneItems; ++pane) {
            const bool shown = pane < n * n;
            data[pane] =
                Item(shown ? pane / n : -1, shown ? pane % n : -1, "Picture", "BackGround", Json::Value());
        }
        Json::Value boxes(Json::objectValue);
        boxes["Max"] = wallMax_;
        data[kCheckBoxItem] = Item(5, 0, kCheckBox, std::to_string(wallIndex_), boxes);
    } else {
        return false;
    }
    out = Json::Value(Json::objectValue);
    out["Data"] = data;
    return true;
}

void CMediaRenderCtrl::PlacePanes(int panesPerSide) {
    Json::Value& data = description_["Data"];
    for (int pane = 0; pane < kPaneItems; ++pane) {
        Json::Value& item = data[pane];
        const bool shown = pane < panesPerSide * panesPerSide;
        item["Row"] = shown ? pane / panesPerSide : -1;
        item["Col"] = shown ? pane % panesPerSide : -1;
    }
}

void CMediaRenderCtrl::MarkSelectedPane(int pane) {
    Lock lock(mutex_);
    Json::Value& data = description_["Data"];
    for (int i = 0; i < kPaneItems; ++i) {
        if (data[i].isObject()) {
            ParamOf(data[i])["Mode"] = 0;
        }
    }
    if (pane >= 0 && pane < kPaneItems && data[pane].isObject()) {
        ParamOf(data[pane])["Mode"] = 2;
    }
    selectedPane_ = pane;
    RequestRedraw();
}

void CMediaRenderCtrl::SetCheckBoxItem(int index) {
    Json::Value boxes(Json::objectValue);
    boxes["Max"] = wallMax_;
    description_["Data"][kCheckBoxItem] = Item(5, 0, kCheckBox, std::to_string(index), boxes);
}

// Redraws and timers.

void CMediaRenderCtrl::RequestRedraw() {
    Lock lock(mutex_);
    partialRedraw_ = false;
    dirty_ = true;
}

bool CMediaRenderCtrl::RedrawPending() {
    Lock lock(mutex_);
    return dirty_;
}

int CMediaRenderCtrl::OnRepaintTimer(uint64_t timerId) {
    if (timerId != repaintTimer_) {
        return 1;
    }
    // A player that opened in the window since the last tick takes the wall onto its frames.
    UseDrawPath();
    {
        Lock lock(mutex_);
        if (!dirty_ && !retryDecodes_) {
            return 1;
        }
    }
    DecodeNamedPictures();
    {
        Lock lock(mutex_);
        if (!dirty_) {
            return 1;
        }
        dirty_ = false;
    }
    Repaint(true);
    return 1;
}

int CMediaRenderCtrl::OnCatchUpTimer(uint64_t timerId) {
    if (timerId == catchUpTimer_) {
        catchUpTimer_ = 0;
    }
    RequestRedraw();
    return -1;
}

void CMediaRenderCtrl::KillTimer(uint64_t& timerId) {
    if (timerId != 0 && timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(timerId);
    }
    timerId = 0;
}

void CMediaRenderCtrl::StartCatchUpTimer() {
    KillTimer(catchUpTimer_);
    if (timers_ && !timers_->AddTimer.empty()) {
        catchUpTimer_ = timers_->AddTimer(kCatchUpDelayMs, &catchUpHandler_);
    }
}

void CMediaRenderCtrl::OnRegionChange(int windowId, const wpRect& rect) {
    if (windowId != windowId_ || enabled_ == 0 || !display_ || !layout_) {
        return;
    }
    const wpRect root = display_->GetRootRect.empty() ? wpRect{0, 0, 0, 0} : display_->GetRootRect();
    const wpRect window = display_->GetWindowDisplayRect.empty() ? wpRect{0, 0, 0, 0}
                                                                 : display_->GetWindowDisplayRect(windowId_);
    if (HasSmallSide(root) || HasSmallSide(window)) {
        return;
    }
    const float ratio =
        display_->GetPixelRatio.empty() ? browserRatio_ : static_cast<float>(display_->GetPixelRatio());
    {
        Lock lock(mutex_);
        layout_->SetRect(page_ == kMulti ? rect : window);
        browserRatio_ = ratio;
    }
    RequestRedraw();
}

// Drawing.

bool CMediaRenderCtrl::OnDraw(int windowId, HDC dc) {
    return DrawWall(windowId, dc, false);
}

bool CMediaRenderCtrl::OnPlayerDraw(int windowId, long, HDC dc) {
    // Each frame covers every pane: the whole wall goes over it.
    return DrawWall(windowId, dc, true);
}

bool CMediaRenderCtrl::DrawWall(int windowId, HDC dc, bool whole) {
    Lock lock(mutex_);
    if (windowId != windowId_ || enabled_ == 0) {
        return false;
    }
    const Json::Value& data = description_["Data"];
    if (!data.isArray()) {
        return true;
    }
    if (displayState_ == kFullScreen) {
        DrawItemInto(windowId, dc, data[selectedPane_], FullScreenRect(), "");
        slowPass_ = true;
        return true;
    }
    if (partialRedraw_ && !whole) {
        DrawItem(windowId, dc, partialPane_);
        for (int index = kInfoItem; index < static_cast<int>(data.size()); ++index) {
            DrawItem(windowId, dc, index);
        }
        return true;
    }
    const auto started = std::chrono::steady_clock::now();
    for (int index = 0; index < static_cast<int>(data.size()); ++index) {
        if (slowPass_ && std::chrono::steady_clock::now() - started > kSlowPass) {
            // Off the component thread the catch-up is a redraw request for the next tick.
            if (whole) {
                RequestRedraw();
            } else {
                StartCatchUpTimer();
            }
            slowPass_ = false;
        }
        DrawItem(windowId, dc, index);
    }
    return true;
}

void CMediaRenderCtrl::DrawItem(int windowId, HDC dc, int index) {
    const Json::Value& item = description_["Data"][index];
    wpRect cell{};
    if (!CellOfItem(item, cell)) {
        return;
    }
    Json::Value param = item["Param"];
    if (!param.isObject()) {
        param = Json::Value(Json::objectValue);
    }
    param["BrowserRatio"] = static_cast<double>(browserRatio_);
    DrawItemInto(windowId, dc, item, cell, Foundation::WriteFastJson(param));
}

bool CMediaRenderCtrl::CellOfItem(const Json::Value& item, wpRect& cell) const {
    return layout_ && item.isObject() && item["Row"].isInt() && item["Col"].isInt() &&
           layout_->CellRect(item["Row"].asInt(), item["Col"].asInt(), cell);
}

wpRect CMediaRenderCtrl::FullScreenRect() const {
    wpRect video = VideoRect();
    if (display_ && !display_->IsTitleBarShown.empty() && display_->IsTitleBarShown(node_)) {
        video.bottom -= kTitleBarHeight;
    }
    return video;
}

void CMediaRenderCtrl::DrawItemInto(int windowId, HDC dc, const Json::Value& item, const wpRect& cell,
                                    const std::string& param) {
    if (!item.isObject() || !item["Type"].isString() || !item["Media"].isString()) {
        return;
    }
    const std::string type = item["Type"].asString();
    std::unique_ptr<IMediaRender> render(CMediaRenderFactory().Create(type, &context_));
    if (!render) {
        return;
    }
    if (auto* picture = dynamic_cast<CPictureRender*>(render.get())) {
        picture->UsePictures(&pictures_);
    }
    render->Draw(windowId, dc, cell.left, cell.top, cell.right, cell.bottom, item["Media"].asCString(),
                 param.c_str());
    if (type == kCheckBox) {
        std::unique_ptr<IMediaRender> copy(render->Clone());
        auto* boxes = dynamic_cast<CCheckBoxRender*>(copy.get());
        if (boxes != nullptr) {
            copy.release();
            checkBox_.reset(boxes);
        }
    }
}

// Picture decodes.

std::set<DecodedPictures::Place> CMediaRenderCtrl::NamedPictures() const {
    std::set<DecodedPictures::Place> named;
    const Json::Value& data = description_["Data"];
    if (enabled_ == 0 || !data.isArray()) {
        return named;
    }
    DecodedPictures::Place place;
    // The cells the next paint draws.
    if (displayState_ == kFullScreen) {
        if (PictureOfItem(data[selectedPane_], Json::Value(), FullScreenRect(), &place)) {
            named.insert(place);
        }
        return named;
    }
    for (const Json::Value& item : data) {
        wpRect cell{};
        if (CellOfItem(item, cell) && PictureOfItem(item, item["Param"], cell, &place)) {
            named.insert(place);
        }
    }
    return named;
}

bool CMediaRenderCtrl::IsPartialPicture(const DecodedPictures::Place& place) const {
    const Json::Value& data = description_["Data"];
    // What a partial redraw draws: its pane and the information line.
    std::vector<int> drawn{partialPane_};
    for (int index = kInfoItem; index < static_cast<int>(data.size()); ++index) {
        drawn.push_back(index);
    }
    for (int index : drawn) {
        const Json::Value& item = data[index];
        wpRect cell{};
        DecodedPictures::Place itemPlace;
        if (CellOfItem(item, cell) && PictureOfItem(item, item["Param"], cell, &itemPlace) &&
            !(itemPlace < place) && !(place < itemPlace)) {
            return true;
        }
    }
    return false;
}

void CMediaRenderCtrl::DecodeNamedPictures() {
    std::vector<DecodedPictures::Place> asked;
    {
        Lock lock(mutex_);
        retryDecodes_ = false;
        const std::set<DecodedPictures::Place> named = NamedPictures();
        pictures_.KeepOnly(named);
        if (pictures_.AnyWaiting()) {
            return;
        }
        for (const DecodedPictures::Place& place : named) {
            if (!pictures_.IsKnown(place)) {
                asked.push_back(place);
            }
        }
    }
    postingDecodes_ = true;
    for (const DecodedPictures::Place& place : asked) {
        {
            Lock lock(mutex_);
            pictures_.MarkWaiting(place);
        }
        auto run = [place] { return DecodedPictures::Decode(place); };
        auto done = [this, place](DecodedPictures::Pixels pixels) {
            OnPictureDecoded(place, std::move(pixels));
        };
        const bool posted = PostPageDecode(pageWorker_.get(), alive_, std::move(run), std::move(done));
        Lock lock(mutex_);
        if (!posted) {
            pictures_.Forget(place);
            retryDecodes_ = true;
            break;
        }
        // Taken by the worker: the next one is asked once it is back.
        if (pictures_.AnyWaiting()) {
            break;
        }
    }
    postingDecodes_ = false;
}

void CMediaRenderCtrl::OnPictureDecoded(const DecodedPictures::Place& place, DecodedPictures::Pixels pixels) {
    bool partial = false;
    {
        Lock lock(mutex_);
        pictures_.Store(place, std::move(pixels));
        if (postingDecodes_) {
            return;
        }
        partial = partialRedraw_ && !dirty_ && IsPartialPicture(place);
    }
    DecodeNamedPictures();
    // The cell repaints: within the pane a partial redraw drew, or with the whole wall at the next tick.
    if (partial) {
        Repaint(false);
    } else {
        RequestRedraw();
    }
}

std::size_t CMediaRenderCtrl::DecodedPictureCount() {
    Lock lock(mutex_);
    return pictures_.DecodedCount();
}

bool CMediaRenderCtrl::PictureDecodeWaits() {
    Lock lock(mutex_);
    return pictures_.AnyWaiting();
}

// Window events.

bool CMediaRenderCtrl::AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) {
    if (enabled_ == 0) {
        return false;
    }
    if (primary != nullptr) {
        *primary = 2;
    }
    if (secondary != nullptr) {
        *secondary = 4;
    }
    return true;
}

bool CMediaRenderCtrl::AcceptLButtonDblClk(int, WinEventArgs*, int* primary, int*) {
    if (enabled_ == 0) {
        return false;
    }
    if (primary != nullptr) {
        *primary = 3;
    }
    return true;
}

int CMediaRenderCtrl::OnLButtonDown(WinEventArgs* event, int) {
    if (event == nullptr || event->viewId != windowId_ || page_ != kMulti || !layout_ ||
        displayState_ == kFullScreen) {
        return -1;
    }
    if (display_ && !display_->IsFullScreenRequested.empty() && display_->IsFullScreenRequested()) {
        return -1;
    }
    int row = 0;
    int column = 0;
    int panesPerSide = 0;
    int box = -1;
    {
        // The check box copy is renewed by every drawing pass.
        Lock lock(mutex_);
        const auto x = static_cast<float>(event->x);
        const auto y = static_cast<float>(event->y);
        if (!checkBox_ || !layout_->HitTest(x, y, row, column)) {
            return -1;
        }
        panesPerSide = checkBox_->SelectedIndex() + 1;
        box = checkBox_->HitTest(x, y);
    }
    if (row < CMediaLayout::kInfoRow) {
        const int pane = row * panesPerSide + column;
        MarkSelectedPane(pane);
        Json::Value params;
        params["SelectIndex"] = pane;
        // Page event "PicWallPaneSelect" {SelectIndex}: a pane of the picture wall clicked.
        Foundation::FirePageEvent(&context_, "PicWallPaneSelect", params);
        return -1;
    }
    if (row != CMediaLayout::kInfoRow || column != 0 || box < 0) {
        return -1;
    }
    SetCurIndexOfMultiView(box);
    {
        Lock lock(mutex_);
        displayState_ = kWall;
    }
    RequestRedraw();
    Json::Value params;
    params["SelectNum"] = box;
    // Page event "PicWallNumPane" {SelectNum}: a wall size chosen by its check box (panes per side less one).
    Foundation::FirePageEvent(&context_, "PicWallNumPane", params);
    return 1;
}

int CMediaRenderCtrl::OnLButtonDblClk(WinEventArgs* event, int) {
    int row = 0;
    int column = 0;
    if (event == nullptr || event->viewId != windowId_ || !layout_ ||
        !layout_->HitTest(static_cast<float>(event->x), static_cast<float>(event->y), row, column) ||
        row == CMediaLayout::kInfoRow) {
        return -1;
    }
    int boxes = -1;
    {
        Lock lock(mutex_);
        boxes = page_ == kMulti && checkBox_ ? checkBox_->SelectedIndex() : -1;
        if (boxes >= 1) {
            displayState_ = (displayState_ + 1) % 3;
        } else {
            displayState_ = displayState_ == kWall ? kFullScreen : kWall;
        }
        if (displayState_ == kEnlargedPane) {
            layout_->SetEnlarged(selectedPane_, wallIndex_ + 1);
        }
    }
    if (displayState_ == kWall) {
        if (boxes >= 0) {
            SetCurIndexOfMultiView(boxes);
        }
        SetFullScreen(false);
    } else if (displayState_ == kEnlargedPane) {
        RequestRedraw();
    } else {
        SetFullScreen(true);
    }
    return 1;
}

}  // namespace Avcore
