/*
 * Gives picture mixers their shared ground: a copy of the component context, the player manager,
 * frame grabbing, the status event and a guarded drawing surface. The processing, range and saving
 * methods here just return false, for derived mixers to override. A derived mixer clears the idle
 * flag itself, and FireStatus sets it again.
 */
#include "media/analytics/CPicMixProcess.h"

#include <cstring>

#include "framework/ComponentHelpers.h"
#include "media/core/LibraryFunction.h"
#include "media/players/PlayLibrary.h"
#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Avcore {

CPicMixProcess::CPicMixProcess(const ComponentContext* context, int nodeIndex) : nodeIndex_(nodeIndex) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

// Lowers the shared flag given to each status event, so that an event still pending can tell the
// mixer is gone.
CPicMixProcess::~CPicMixProcess() { alive_->store(false); }

bool CPicMixProcess::SetValueRange(int*, int*) { return false; }
bool CPicMixProcess::process(const unsigned char*, int) { return false; }
bool CPicMixProcess::SaveToFile(const char*) { return false; }

bool CPicMixProcess::getBackgroundBitmapBuffer(unsigned char* buffer, int* size, int* width, int* height,
                                               int* bitsPerPixel) {
    if (buffer == nullptr || size == nullptr || width == nullptr || height == nullptr ||
        bitsPerPixel == nullptr || *size <= 0) {
        return false;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(*size));
    // Port 0 stays in use when the player manager or one of its two calls is unavailable; the grab
    // is tried all the same.
    int port = 0;
    if (players_ && !players_->GetActivePlayer.empty() && !players_->GetPlayPort.empty()) {
        port = players_->GetPlayPort(players_->GetActivePlayer(nodeIndex_));
    }
    constexpr LibraryFunction<ReelcastApi::Fn::GetPicBMPEx> grab{kPlayLibraryModule, "REEL_GetPicBMPEx"};
    int written = 0;
    return grab(&context_, port, reinterpret_cast<char*>(buffer), *size, &written, *width, *height,
                *bitsPerPixel != 32 ? 1 : 0) != 0;
}

void CPicMixProcess::FireStatus(bool ok) {
    Json::Value params(Json::objectValue);
    params["Status"] = ok;
    // Page event "HeatMapStatus" {Status}: whether a heat map picture was made and shown.
    FirePageEventWhileAlive(context_, alive_, "HeatMapStatus", params);
    // Set after the event is handed on, so IsIdle does not turn true before that.
    idle_.store(true);
}

bool CPicMixProcess::PictureSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    if (!players_ || players_->GetActivePlayer.empty() || players_->GetPictureSize.empty()) {
        return false;
    }
    return players_->GetPictureSize(players_->GetActivePlayer(nodeIndex_), width, height) != 0 &&
           *width > 0 && *height > 0;
}

std::shared_ptr<Panekit::IVirtualImage> CPicMixProcess::Surface() {
    std::lock_guard<std::mutex> lock(surfaceMutex_);
    // The returned copy keeps the surface alive even if KeepSurface replaces it meanwhile; the
    // lock guards the pointer, not drawing.
    return surface_;
}

void CPicMixProcess::KeepSurface(std::shared_ptr<Panekit::IVirtualImage> surface) {
    std::lock_guard<std::mutex> lock(surfaceMutex_);
    surface_ = std::move(surface);
}

}  // namespace Avcore
