#include "media/players/CPicturePlayerCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/MethodRegistry.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

CPicturePlayerCtrl::CPicturePlayerCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CPicturePlayerCtrl;
    using Handler = fastdelegate::FastDelegate0<>;
    bindings_.Connect("InterfaceInstantiationSignal", Handler(this, &C::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    using Foundation::MakeComMethod;
    // Page method "ShowPictureOnWnd": shows the picture file path in window node instead of its video, placed
    // by mode; answered later, once the picture was read and decoded: 1 when shown, else 0 (a file that
    // cannot be read or lies outside the page folders leaves the window as it was).
    bindings_.RegisterMethod(
        "ShowPictureOnWnd", Foundation::kIdInParamsLevel,
        MakeComMethod(this, &C::PageShowPictureOnWndLater, "node", "mode", "path", "id"));
    // Page method "ShowPictureOnWnd" (node, mode, path): the same for a caller that waits (the page host, the
    // older interface).
    bindings_.RegisterMethod("ShowPictureOnWnd", 0,
                             MakeComMethod(this, &C::PageShowPictureOnWnd, "node", "mode", "path"));
    // Page method "UnShowPictureOnWnd": takes the picture off window node, which then stays empty (a video it
    // showed before does not come back); 1, or 0 for a negative node.
    bindings_.RegisterMethod("UnShowPictureOnWnd", 0, MakeComMethod(this, &C::UnShowPictureOnWnd, "node"));
}

CPicturePlayerCtrl::~CPicturePlayerCtrl() {
    alive_->store(false);
    bindings_.Release();
    players_.clear();
    display_.reset();
    playerMgr_.reset();
}

void CPicturePlayerCtrl::OnImplComLoaded() {
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
}

int CPicturePlayerCtrl::WindowOfNode(int nodeIndex) {
    return display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : -1;
}

CPicturePlayer* CPicturePlayerCtrl::PlayerOf(int windowId) {
    auto found = players_.find(windowId);
    return found == players_.end() ? nullptr : found->second.get();
}

CPicturePlayer* CPicturePlayerCtrl::MakePlayer(int windowId) {
    auto& player = players_[windowId];
    if (!player) {
        player = std::make_unique<CPicturePlayer>(&context_, windowId);
    }
    return player.get();
}

// A picture that cannot be read leaves the window as it is, its player and its placement alike.
int CPicturePlayerCtrl::PageShowPictureOnWnd(int node, int mode, const Foundation::ReadPath& picture) {
    // An empty path has its own meaning with mode 0; any other path must be a permitted one.
    if (!picture && !(picture.Empty() && mode == 0)) {
        return 0;
    }
    return ShowPictureOnWnd(node, mode, picture.c_str());
}

int CPicturePlayerCtrl::ShowPictureOnWnd(int node, int mode, const char* path) {
    if (node < 0 || path == nullptr || (*path == '\0' && mode != 0)) {
        return 0;
    }
    const int windowId = WindowOfNode(node);
    if (!IsReadablePicture(windowId, path)) {
        return 0;
    }
    OpenPictureWindow(windowId, mode);
    return ShowPicture(node, path) ? 1 : 0;
}

void CPicturePlayerCtrl::PageShowPictureOnWndLater(int node, int mode, const Foundation::ReadPath& picture,
                                                   int id) {
    const char* path = picture.c_str();
    WindowPicture drawn = PrepareWindowPicture(node, mode);
    // An empty path, or one that is not a picture, shows nothing.
    if ((!picture && !(picture.Empty() && mode == 0)) || *path == '\0' || !drawn.image) {
        Foundation::SendLaterAnswer(&context_, id, 0);
        return;
    }
    auto run = [drawn, ansi = CPicturePlayer::ToAnsi(path)] { return DrawWindowPicture(drawn, ansi); };
    auto done = [this, id, drawn, name = std::string(path)](bool read) {
        Foundation::SendLaterAnswer(&context_, id, read && ShowDrawnPicture(name.c_str(), drawn) ? 1 : 0);
    };
    if (!PostPageDecode(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, 0);
    }
}

CPicturePlayerCtrl::WindowPicture CPicturePlayerCtrl::PrepareWindowPicture(int node, int mode) {
    WindowPicture drawn;
    drawn.windowId = node < 0 ? -1 : WindowOfNode(node);
    drawn.mode = mode;
    Panekit::IWindowRender* renderer = drawn.windowId >= 0 && display_ && !display_->GetWindowRenderer.empty()
                                           ? display_->GetWindowRenderer(drawn.windowId, nullptr)
                                           : nullptr;
    const wpRect client = display_ && !display_->GetWindowClientRect.empty() && drawn.windowId >= 0
                              ? display_->GetWindowClientRect(drawn.windowId)
                              : wpRect{0, 0, 0, 0};
    // The picture is drawn into an image of the window's size (or the centred box).
    drawn.fitted = CPicturePlayer::FittedRect(mode, client.right - client.left, client.bottom - client.top);
    if (renderer == nullptr ||
        !renderer->CreateVirtualImage(&drawn.image, static_cast<int>(client.right - client.left),
                                      static_cast<int>(client.bottom - client.top))) {
        drawn.image.reset();
    }
    return drawn;
}

int CPicturePlayerCtrl::PlacementOfNode(int node) {
    const CPicturePlayer* player = node < 0 ? nullptr : PlayerOf(WindowOfNode(node));
    return player != nullptr ? player->GetPlacement() : CPicturePlayer::Stretched;
}

bool CPicturePlayerCtrl::DrawWindowPicture(const WindowPicture& drawn, const std::string& ansiPath) {
    // The enlarged part is cut from the picture at each paint; only whether it reads is told here.
    const wpRect where = drawn.mode == CPicturePlayer::Enlarged ? wpRect{0, 0, 1, 1} : drawn.fitted;
    return drawn.image && drawn.image->DrawImage(ansiPath.c_str(), where, nullptr, nullptr);
}

bool CPicturePlayerCtrl::ShowDrawnPicture(const char* path, const WindowPicture& drawn) {
    return TakeOver(drawn.windowId, drawn.mode, path,
                    drawn.mode == CPicturePlayer::Enlarged ? nullptr : drawn.image);
}

bool CPicturePlayerCtrl::TakeOver(int windowId, int mode, const char* path,
                                  std::shared_ptr<Panekit::IVirtualImage> decoded) {
    if (windowId < 0) {
        return false;
    }
    OpenPictureWindow(windowId, mode);
    CPicturePlayer* own = PlayerOf(windowId);
    const int active =
        playerMgr_ && !playerMgr_->GetActivePlayer.empty() ? playerMgr_->GetActivePlayer(windowId) : 0;
    if (active > 0 && (own == nullptr || active != own->GetPlayerId()) && !playerMgr_->ClosePlayer.empty()) {
        playerMgr_->ClosePlayer(active);
    }
    return MakePlayer(windowId)->Show(path, std::move(decoded));
}

int CPicturePlayerCtrl::UnShowPictureOnWnd(int node) {
    if (node < 0) {
        return 0;
    }
    HidePicture(node);
    return 1;
}

bool CPicturePlayerCtrl::OpenPictureWindow(int windowId, int mode) {
    if (windowId < 0) {
        return false;
    }
    MakePlayer(windowId)->SetPlacement(mode);
    return true;
}

bool CPicturePlayerCtrl::ShowPicture(int nodeIndex, const char* path) {
    const int windowId = WindowOfNode(nodeIndex);
    if (windowId < 0) {
        return false;
    }
    // The window is taken over only for a picture that can be shown.
    if (!IsReadablePicture(windowId, path)) {
        return false;
    }
    CPicturePlayer* own = PlayerOf(windowId);
    const int active =
        playerMgr_ && !playerMgr_->GetActivePlayer.empty() ? playerMgr_->GetActivePlayer(windowId) : 0;
    if (active > 0 && (own == nullptr || active != own->GetPlayerId()) && !playerMgr_->ClosePlayer.empty()) {
        playerMgr_->ClosePlayer(active);
    }
    return MakePlayer(windowId)->Show(path, nullptr);
}

bool CPicturePlayerCtrl::IsReadablePicture(int windowId, const char* path) {
    Panekit::IWindowRender* renderer = windowId >= 0 && display_ && !display_->GetWindowRenderer.empty()
                                           ? display_->GetWindowRenderer(windowId, nullptr)
                                           : nullptr;
    if (renderer == nullptr || path == nullptr) {
        return false;
    }
    int width = 0;
    int height = 0;
    return renderer->GetImageSize(CPicturePlayer::ToAnsi(path).c_str(), &width, &height) && width > 0 &&
           height > 0;
}

bool CPicturePlayerCtrl::HidePicture(int nodeIndex) {
    CPicturePlayer* player = PlayerOf(WindowOfNode(nodeIndex));
    return player != nullptr && player->Hide();
}

bool CPicturePlayerCtrl::RedrawPictureOfNode(int nodeIndex) {
    return RedrawPictureOfWindow(WindowOfNode(nodeIndex));
}

bool CPicturePlayerCtrl::RedrawPictureOfWindow(int windowId) {
    CPicturePlayer* player = PlayerOf(windowId);
    return player != nullptr && player->Redraw();
}

}  // namespace Avcore
