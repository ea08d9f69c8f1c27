#include "media/players/CLayoutSplitMode.h"

#include "media/core/OverlayDrawer.h"
#include "media/players/PlayLibrary.h"

namespace Avcore {

CLayoutSplitMode::CLayoutSplitMode(const ComponentContext* context, int windowId, int playerId, Layout layout)
    : CSubViewSplitMode(context, windowId, playerId, static_cast<int>(layout.subViews.size())),
      layout_(std::move(layout)) {}

// The worker may still build an update record with this mode's builder: it stops first.
CLayoutSplitMode::~CLayoutSplitMode() {
    helper_.Stop();
}

Partsdeck::IPlayerMgrSet::DrawHandler CLayoutSplitMode::Handler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CLayoutSplitMode::OnDraw);
}

wpRect CLayoutSplitMode::WindowRect() const {
    return display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(windowId_)
                                                               : wpRect{0, 0, 0, 0};
}

std::vector<std::pair<wpRect, wpRect>> CLayoutSplitMode::DefaultSubViews() const {
    const wpRect& a = layout_.area;
    const float width = a.right - a.left;
    const float height = a.bottom - a.top;
    std::vector<std::pair<wpRect, wpRect>> subViews;
    for (const DefaultSubView& d : layout_.subViews) {
        const wpRect source{a.left + d.source[0] * width, a.top + d.source[1] * height, a.left + d.source[2] * width,
                            a.top + d.source[3] * height};
        subViews.emplace_back(source, d.destination);
    }
    return subViews;
}

bool CLayoutSplitMode::ReadLayout(const Json::Value& param, std::vector<std::pair<wpRect, wpRect>>& subViews) const {
    subViews.clear();
    for (size_t i = 0; i < layout_.subViews.size(); ++i) {
        const Json::Value& item = param[static_cast<Json::ArrayIndex>(i)];
        if (!item.isArray() || item.size() < 4) {
            return false;
        }
        float values[4];
        for (Json::ArrayIndex k = 0; k < 4; ++k) {
            if (!item[k].isNumeric()) {
                return false;
            }
            values[k] = item[k].asFloat();
        }
        subViews.emplace_back(wpRect{values[0], values[1], values[2], values[3]}, layout_.subViews[i].destination);
    }
    return true;
}

bool CLayoutSplitMode::Apply() {
    return Start(DefaultSubViews());
}

bool CLayoutSplitMode::ApplyParam(const Json::Value& param) {
    if (!param.isArray() || param.size() < layout_.subViews.size() || param.empty()) {
        return Apply();
    }
    std::vector<std::pair<wpRect, wpRect>> subViews;
    if (!ReadLayout(param, subViews)) {
        subViews = DefaultSubViews();
    }
    return Start(subViews);
}

bool CLayoutSplitMode::Start(const std::vector<std::pair<wpRect, wpRect>>& subViews) {
    if (playerMgr_ && !playerMgr_->ConnectDraw.empty()) {
        // The answer says whether the publisher holds the handler (and the mode): a refused owner
        // and one given again for the handler it holds already are freed at once.
        drawOwner_ = playerMgr_->ConnectDraw(playerId_, Handler(), new CSplitModeDestructor(context_, this));
    }
    helper_.SetLayout(layout_.area, subViews);
    OnWindowRegion(windowId_, WindowRect());
    if (CSplitModeHelper::SplitUpdateBuilder builder = UpdateBuilder()) {
        helper_.SetSplitUpdateBuilder(std::move(builder));
    }
    return helper_.Start(layout_.splitMode);
}

// While the draw publisher holds the handler, it deletes the mode once it lets go; otherwise the
// mode goes at once. The helper stops at once either way: no region reaches the play library after
// the mode was given up, though a draw in progress may keep the mode a moment longer.
void CLayoutSplitMode::Release() {
    helper_.Stop();
    if (drawOwner_ && playerMgr_ && !playerMgr_->DisconnectDraw.empty()) {
        playerMgr_->DisconnectDraw(playerId_, Handler());
        return;
    }
    delete this;
}

void CLayoutSplitMode::OnWindowRegion(int windowId, const wpRect& /*rect*/) {
    if (windowId != windowId_) {
        return;
    }
    const wpRect region = DrawerRegion(WindowRect());
    const int pixels[4] = {static_cast<int>(region.left), static_cast<int>(region.top), static_cast<int>(region.right),
                           static_cast<int>(region.bottom)};
    Sketch::SetIVSDisplayRegion(&context_, Port(), pixels, 1);
}

bool CLayoutSplitMode::OnDraw(int windowId, long /*port*/, HDC dc) {
    if (windowId != windowId_) {
        return false;
    }
    Panekit::IWindowRender* renderer =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(windowId, dc) : nullptr;
    if (renderer != nullptr) {
        DrawLines(*renderer, dc, WindowRect());
    }
    helper_.Draw(windowId, dc);
    return true;
}

void CLayoutSplitMode::Line(Panekit::IWindowRender& renderer, HDC dc, const wpRect& clip, float x1, float y1,
                            float x2, float y2) {
    renderer.DrawLine(dc, &clip, {x1, y1}, {x2, y2}, 0, 1.0f, lineColour_);
}

void CLayoutSplitMode::Frame(Panekit::IWindowRender& renderer, HDC dc, const wpRect& clip) {
    renderer.DrawRectangle(dc, &clip, {clip.left, clip.top}, {clip.right, clip.bottom}, 0, 1.0f, lineColour_);
}

void CLayoutSplitMode::SendRecord(const int* record) {
    Reel::SplitProcUpdate(&context_, helper_.Port(), record);
}

}  // namespace Avcore
