// The older methods of Tilebridge::CTilebridge that are one current page method each, under another
// name or with converted parameters. Each answers true only for a usable reply whose result is true
// (or a non-zero integer); a current method that is missing or refuses the parameters gives false.
#include "adaptor/CTilebridge.h"

namespace Tilebridge {

namespace {

std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

bool CTilebridge::ControlTalking(int sampleRate, int depth, const char* encode, bool enable) {
    Json::Value params(Json::objectValue);
    params["sampleRate"] = sampleRate;
    params["depth"] = depth;
    params["encode"] = TextOf(encode);
    params["enable"] = enable;
    return CallForBool("ControlIntercom", params);
}

bool CTilebridge::SetVideoWndNum(int num) {
    Json::Value params(Json::objectValue);
    params["num"] = num;
    return CallForBool("SwicthMultiWndNum", params);
}

bool CTilebridge::CatchPicture(int format, const char* path) {
    Json::Value params(Json::objectValue);
    params["format"] = format;
    params["path"] = TextOf(path);
    params["open"] = true;
    return CallForBool("CrabOnePicture", params);
}

bool CTilebridge::RecordVideo(const char* path, int format, bool enable) {
    Json::Value params(Json::objectValue);
    params["path"] = TextOf(path);
    params["format"] = format;
    params["enable"] = enable;
    return CallForBool("ControlRecordingVideo", params);
}

bool CTilebridge::SetColor(int regionIndex, int brightness, int contrast, int saturation, int hue) {
    Json::Value params(Json::objectValue);
    params["regionIndex"] = regionIndex;
    params["brightness"] = brightness;
    params["contrast"] = contrast;
    params["saturation"] = saturation;
    params["hue"] = hue;
    return CallForBool("AdjustImageParams", params);
}

bool CTilebridge::PartialEnlarged(bool enable) {
    Json::Value params(Json::objectValue);
    params["enable"] = enable;
    return CallForBool("ActiveLocalEnlarge", params);
}

bool CTilebridge::SetAutoAFEnable(bool enable) {
    Json::Value params(Json::objectValue);
    params["enable"] = enable;
    return CallForBool("SetAFEnable", params);
}

bool CTilebridge::CheckFuncSupport(int /*funcType*/) {
    // The older page asks before it uses a feature; every feature it can name is offered.
    return true;
}

bool CTilebridge::WriteFile(const char* path, const char* buffer, const char* mode) {
    Json::Value params(Json::objectValue);
    params["fileName"] = TextOf(path);
    params["data"] = TextOf(buffer);
    params["mode"] = TextOf(mode);
    return CallForBool("WriteFile", params);
}

bool CTilebridge::ShowFileBrowse() {
    return CallForBool("SelectDirectory", Json::Value());
}

bool CTilebridge::SetConfigPath(long type, const char* path) {
    Json::Value params(Json::objectValue);
    params["type"] = static_cast<Json::Int>(type);
    params["path"] = TextOf(path);
    return CallForBool("SetStoragePath", params);
}

bool CTilebridge::SetShowMode(int mode) {
    // Mode 2 is the wide picture: its ratio goes along; every other mode sends none.
    const bool wide = mode == 2;
    Json::Value params(Json::objectValue);
    params["mode"] = mode;
    params["width"] = wide ? 16 : 0;
    params["height"] = wide ? 9 : 0;
    return CallForBool("SetAllVideoDisplayRadio", params);
}

bool CTilebridge::SetAntiAliasMode(int mode) {
    Json::Value params(Json::objectValue);
    params["enable"] = mode != 0;
    return CallForBool("SetAntiAliasEnable", params);
}

bool CTilebridge::SetMouseDrawEnable(long enable) {
    Json::Value params(Json::objectValue);
    params["enable"] = enable != 0;
    return CallForBool("SetMouseDrawEnable", params);
}

bool CTilebridge::SetTranslateString(const char* str) {
    Json::Value params(Json::objectValue);
    params["table"] = TextOf(str);
    return CallForBool("SetTranslationTable", params);
}

bool CTilebridge::StartJpegVideoJoin(int channel) {
    Json::Value params(Json::objectValue);
    params["channel"] = channel;
    return CallForBool("StartVideoJoin", params);
}

bool CTilebridge::SetLensInfoEx(const char* info) {
    Json::Value params(Json::objectValue);
    params["leninfo"] = TextOf(info);
    return CallForBool("SetLensInfo", params);
}

bool CTilebridge::ActiveCrowdDistriMap(bool enable, int winID) {
    Json::Value params(Json::objectValue);
    params["nodeIndex"] = winID;
    params["enable"] = enable;
    return CallForBool("EnableCrowdDistriMap", params);
}

bool CTilebridge::ShowRuleState(bool enable) {
    // No component offers this yet; one that registers it is reached without a change here.
    Json::Value params(Json::objectValue);
    params["enable"] = enable;
    return CallForBool("SetRuleStateEnable", params);
}

bool CTilebridge::StartRecvFacePic() {
    Json::Value params(Json::objectValue);
    params["nChannel"] = 0;
    return CallForBool("StartRecvFacePic", params);
}

}  // namespace Tilebridge
