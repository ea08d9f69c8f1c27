#include "media/overlays/CImageOverlapMgr.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/LogWriter.h"
#include "framework/MethodRegistry.h"
#include "media/core/CxImage.h"

namespace Avcore {

CImageOverlapMgr::CImageOverlapMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CImageOverlapMgr;
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &C::OnInterfaceInstantiation));
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "AddOneImage" (imageName, posX, posY, pixelWidth, id): lays the picture imageName of the
    // resource folder over the selected window's video at (posX, posY) on the 8192 grid, pixelWidth wide;
    // answered later, once the picture was read and measured on the page's worker: the picture's ID, or 0
    // (also for a name with a separator or "..": the picture is a file of the resource folder; and while 4 of
    // the page's decodes wait).
    bindings_.RegisterMethod(
        "AddOneImage", Foundation::kIdInParamsLevel,
        MakeComMethod(this, &C::AddOneImageLater, "imageName", "posX", "posY", "pixelWidth", "id"));
    // Page method "AddOneImage" (imageName, posX, posY, pixelWidth): the same for a caller that waits (the
    // page host, the older interface).
    add("AddOneImage", MakeComMethod(this, &C::AddOneImage, "imageName", "posX", "posY", "pixelWidth"));
    // Page method "SetSelctImage": marks the picture id selected (bSel) or not; true when it exists.
    add("SetSelctImage", MakeComMethod(this, &C::SetSelctImage, "id", "bSel"));
    // Page method "SetImagePixel": the shown width of the picture id; true when it exists and the width is valid.
    add("SetImagePixel", MakeComMethod(this, &C::SetImagePixel, "id", "pixelWidth"));
    // Page method "SetImageContent": the text written on the picture id, from a JSON text {"content", "x", "y", "size", "color"}; true when read.
    add("SetImageContent", MakeComMethod(this, &C::SetImageContent, "id", "content"));
    // Page method "RemoveOneImage": takes the picture id off the video; true when it existed.
    add("RemoveOneImage", MakeComMethod(this, &C::RemoveOneImage, "id"));
    // Page method "RemoveAllImage": takes every picture off the videos; true.
    add("RemoveAllImage", MakeComMethod(this, &C::RemoveAllImage));
}

CImageOverlapMgr::~CImageOverlapMgr() {
    alive_->store(false);
    bindings_.Release();
    OnLocalFuncOPExit();
}

void CImageOverlapMgr::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
    if (players_ && !players_->ConnectAllPlayerStatus.empty()) {
        players_->ConnectAllPlayerStatus(
            Partsdeck::IPlayerMgrSet::StatusHandler(this, &CImageOverlapMgr::OnPlayerStatus));
    }
}

// The pictures of a window follow its video: an overlay made while the window showed none, or over
// another player, draws over the player that opens there. The player set has no slot to leave the
// signal of all players: the status is read before anything of the manager, so a player closing
// while the component is released finds nothing to do here.
bool CImageOverlapMgr::OnPlayerStatus(int windowId, int playerId,
                                      Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                      Partsdeck::IPlayerMgrSet::PlayingSubState) {
    if (status != Partsdeck::IPlayerMgrSet::PlayerOpened &&
        status != Partsdeck::IPlayerMgrSet::PlayerPlaying) {
        return false;
    }
    CImageOverlap* overlay = OverlayOf(windowId);
    return overlay != nullptr && overlay->JoinPlayer(playerId);
}

void CImageOverlapMgr::OnInterfaceInstantiation() {
    images_ = Foundation::QueryInterfaceSetOf<Partsdeck::IImageOverlapSet>(&context_, "");
    if (!images_) {
        return;
    }
    images_->ConnectOverlapImage.bind(this, &CImageOverlapMgr::ConnectOverlapImage);
    images_->DisconnectOverlapImage.bind(this, &CImageOverlapMgr::DisconnectOverlapImage);
    images_->EmitOverlapImage.bind(this, &CImageOverlapMgr::EmitOverlapImage);
}

void CImageOverlapMgr::OnLocalFuncOPExit() {
    for (auto& [node, overlay] : overlays_) {
        overlay->Detach();
    }
    overlays_.clear();
}

CImageOverlap* CImageOverlapMgr::OverlayOf(int nodeIndex) {
    auto found = overlays_.find(nodeIndex);
    return found == overlays_.end() ? nullptr : found->second.get();
}

unsigned CImageOverlapMgr::AddOneImage(const Foundation::NamePart& image, int posX, int posY, int pixelWidth) {
    const int node = NodeOfNewPicture(image);
    if (node < 0 ||
        !OverlayForPicture(node).addOneImage(image.Text().c_str(), lastIdentifier_, posX, posY, pixelWidth)) {
        return 0;
    }
    pictures_[lastIdentifier_] = node;
    return lastIdentifier_;
}

void CImageOverlapMgr::AddOneImageLater(const Foundation::NamePart& image, int posX, int posY, int pixelWidth,
                                        int id) {
    const int node = NodeOfNewPicture(image);
    const std::optional<std::string> file =
        node < 0 ? std::nullopt
                 : OverlayForPicture(node).PictureFileOf(image.Text().c_str(), posX, posY, pixelWidth);
    if (!file) {
        Foundation::SendLaterAnswer(&context_, id, Json::Value(0u));
        return;
    }
    // The picture is read and measured on the page's worker.
    struct Measured {
        bool read = false;
        int width = 0;
        int height = 0;
    };
    auto run = [file = *file] {
        CxImage picture;
        return picture.Load(file.c_str(), 0) ? Measured{true, static_cast<int>(picture.GetWidth()),
                                                        static_cast<int>(picture.GetHeight())}
                                             : Measured{};
    };
    auto done = [this, id, node, name = image.Text(), posX, posY, pixelWidth](const Measured& measured) {
        const bool added =
            OverlayForPicture(node).AddMeasuredImage(name.c_str(), lastIdentifier_, posX, posY, pixelWidth,
                                                     measured.read, measured.width, measured.height);
        if (added) {
            pictures_[lastIdentifier_] = node;
        }
        Foundation::SendLaterAnswer(&context_, id, Json::Value(added ? lastIdentifier_ : 0u));
    };
    if (!PostPageDecode(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, Json::Value(0u));
    }
}

int CImageOverlapMgr::NodeOfNewPicture(const Foundation::NamePart& image) {
    if (!image) {
        return -1;
    }
    if (image.Text().empty()) {
        Foundation::WriteLogLevel3("Avcore", "imageName param is null", "ImageOverlapMgr", __LINE__,
                                   "Avcore::CImageOverlapMgr::AddOneImage");
        return -1;
    }
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

CImageOverlap& CImageOverlapMgr::OverlayForPicture(int node) {
    std::shared_ptr<CImageOverlap>& overlay = overlays_[node];
    if (!overlay) {
        overlay = std::make_shared<CImageOverlap>(&context_, node);
        overlay->Attach();
    } else if (!overlay->IsDrawing()) {
        // Its player closed: the pictures go over the window's video of now, if any.
        overlay->JoinPlayer(players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node)
                                                                           : 0);
    }
    return *overlay;
}

CImageOverlap* CImageOverlapMgr::OverlayOfPicture(unsigned id) {
    auto picture = pictures_.find(id);
    return picture == pictures_.end() ? nullptr : OverlayOf(picture->second);
}

bool CImageOverlapMgr::SetSelctImage(unsigned id, bool bSel) {
    CImageOverlap* overlay = OverlayOfPicture(id);
    return overlay != nullptr && overlay->SetSelImage(id, bSel);
}

bool CImageOverlapMgr::SetImagePixel(unsigned id, int pixelWidth) {
    CImageOverlap* overlay = OverlayOfPicture(id);
    return overlay != nullptr && overlay->setImagePixel(id, pixelWidth);
}

bool CImageOverlapMgr::SetImageContent(unsigned id, std::string content) {
    CImageOverlap* overlay = OverlayOfPicture(id);
    return overlay != nullptr && overlay->setImageContent(id, content.c_str());
}

bool CImageOverlapMgr::RemoveOneImage(unsigned id) {
    CImageOverlap* overlay = OverlayOfPicture(id);
    return overlay != nullptr && overlay->removeOneImage(id);
}

bool CImageOverlapMgr::RemoveAllImage() {
    for (auto& [node, overlay] : overlays_) {
        overlay->RemoveAllImages();
    }
    return true;
}

CImageOverlapMgr::ImageSignal* CImageOverlapMgr::SignalOf(int nodeIndex, bool create) {
    std::lock_guard<std::mutex> lock(signalsMutex_);
    std::unique_ptr<SignalHolder>& holder = signals_[nodeIndex];
    if (!holder && create) {
        holder = std::make_unique<SignalHolder>();
    }
    return holder ? &holder->signal : nullptr;
}

bool CImageOverlapMgr::ConnectOverlapImage(int nodeIndex, Partsdeck::IImageOverlapSet::ImageHandler handler,
                                           Foundation::ISignal::IDestructor* owner) {
    SignalOf(nodeIndex, true)->ConnectDelegate(handler, owner);
    return true;
}

bool CImageOverlapMgr::DisconnectOverlapImage(int nodeIndex,
                                              Partsdeck::IImageOverlapSet::ImageHandler handler) {
    if (ImageSignal* signal = SignalOf(nodeIndex, false)) {
        signal->DisconnectDelegate(handler);
    }
    return true;
}

bool CImageOverlapMgr::EmitOverlapImage(int nodeIndex, Partsdeck::IImageOverlapSet::ImagePtr image,
                                        wpRect rect) {
    if (ImageSignal* signal = SignalOf(nodeIndex, false)) {
        signal->Emit(image, rect);
    }
    return true;
}

}  // namespace Avcore
