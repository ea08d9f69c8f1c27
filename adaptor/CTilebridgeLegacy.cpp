// The older methods of Tilebridge::CTilebridge that keep state between calls or choose between
// several current calls. They are registered with the others so that an older page finds every
// name; until their flows are built each answers as its current call does when nothing accepts it.
#include "adaptor/CTilebridge.h"

namespace Tilebridge {

long CTilebridge::LoginDeviceEx(const char*, long, const char*, const char*, long) {
    return 0;
}

bool CTilebridge::ConnectRealVideo(long, long) {
    return false;
}

bool CTilebridge::SetFullScreenMode(int) {
    return false;
}

bool CTilebridge::OnFullScreenClk() {
    return false;
}

bool CTilebridge::SubVideoWndCtrl(long, long) {
    return false;
}

bool CTilebridge::ControlTalkingFlag(int) {
    return false;
}

const char* CTilebridge::GetPlayedTime(int) {
    playedTimeText_.clear();
    return playedTimeText_.c_str();
}

bool CTilebridge::SnapOnePicture(const char*, const char*, bool) {
    return false;
}

bool CTilebridge::ShowImageInWindow(const char*, bool) {
    return false;
}

bool CTilebridge::SetFilter(const char*) {
    return false;
}

bool CTilebridge::SetFilename(const char*) {
    return false;
}

bool CTilebridge::ShowOpen() {
    return false;
}

bool CTilebridge::ShowSave() {
    return false;
}

const char* CTilebridge::GetConfigPath(long) {
    configPathText_.clear();
    return configPathText_.c_str();
}

bool CTilebridge::PostOneHttpRequest(const char*, const char*, const char*, const char*, const char*) {
    return false;
}

bool CTilebridge::RequestOneCGIInteraction(const char*, const char*, const char*) {
    return false;
}

bool CTilebridge::SetConfig(const char*, const char*) {
    return false;
}

bool CTilebridge::SetShowMultiScreenModeNumber(int) {
    return false;
}

bool CTilebridge::SetFeShowModeNumber(int) {
    return false;
}

int CTilebridge::CreateAiHeatMap(const char*, const char*, int, int) {
    return 0;
}

void CTilebridge::OnVideoRegionChange(int /*node*/, const wpRect& /*ignored*/) {
    // Keeps the older picture element over the video; there is none before "ShowImageInWindow".
}

}  // namespace Tilebridge
