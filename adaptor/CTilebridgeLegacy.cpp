// The older methods of Tilebridge::CTilebridge that keep state between calls or choose between
// several current calls: login, the live view that reuses a running stream, the window commands,
// talk, full screen, the file dialogs, the configuration files with their URLs, the authority list,
// the picture over the video, the mode numbers and the heat map.
//
// The display's "node" is the window id its sets and signals use (the selected window, the window a
// player plays in, the window whose region changed).
#include <cstdlib>

#include "adaptor/CTilebridge.h"
#include "adaptor/TranslatedCall.h"
#include "framework/LocalPath.h"
#include "interfaces/WindowViewRects.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Tilebridge {

namespace {

// Pages may pass null for a text; it becomes empty text, since building a std::string from null is
// undefined.
std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

// An explicit object, so that the request carries "params" as an object even before a member is
// set. A default Json::Value would be null, which picks another kind of call (see GetPlayedTime).
Json::Value Params() {
    return Json::Value(Json::objectValue);
}

// The position is the older mode number: 1 gives "OnePlusThree" and 5 gives "Pano". New names
// belong at the end, because one put in between would renumber those after it.
constexpr const char* kSplitModeNames[] = {"Original",       "OnePlusThree", "OnePlusFive",
                                           "OnePlusThreeEx", "OnePlusSix",   "Pano"};

// Also indexed by the older number, from 0 "Original" to 22 "VRPano"; 19 is the first of the VR
// names.
constexpr const char* kFisheyeModeNames[] = {"Original",
                                             "BkOnePano",
                                             "BkPanoPlusOneEptz",
                                             "BkTwoPano",
                                             "BkOriSusPlusTwoEptz",
                                             "BkOriPlusThreeEptz",
                                             "BkPanoPlusThreeEptz",
                                             "BkOriSusPlusFourEptz",
                                             "BkOriPlusFourEptz",
                                             "BkPanoSusPlusFourEptz",
                                             "BkPanoPlusSixEptz",
                                             "BkOriPlusEightEptz",
                                             "BkPanoPlusEightEptz",
                                             "BkOriSusPlusTwoPano",
                                             "BkOriPlusTwoPano",
                                             "BkOriPlusTwoEptz",
                                             "BkPanoPlusFourEptz",
                                             "BkOriPlusOneEptz",
                                             "BkOneEptz",
                                             "VRSemiSphere",
                                             "VRCylinder",
                                             "VRLittlePlanet",
                                             "VRPano"};

constexpr const char* kHeatMapTypes[] = {"AverageStayTime", "HumanStatistics", "HumanTrack"};

// The length comes from the array's type, so a longer table widens the accepted range by itself. A
// number outside it gives null, which the callers take as a refusal before any current call is
// made.
template <std::size_t N>
const char* NameOfNumber(const char* const (&names)[N], int number) {
    return number >= 0 && static_cast<std::size_t>(number) < N ? names[number] : nullptr;
}

}  // namespace

// ---- Interface-set slots; an empty one gives 0, null or false ----

int CTilebridge::SelectedNode() {
    // Here the fallback is -1, not 0. Callers pass it on like any other id and rely on the lookup
    // that follows to find nothing.
    return multiNodeDisplaySet_ && !multiNodeDisplaySet_->GetSelectedWindowId.empty()
               ? multiNodeDisplaySet_->GetSelectedWindowId()
               : -1;
}

int CTilebridge::ActivePlayerOf(int node) {
    return playerMgrSet_ && !playerMgrSet_->GetActivePlayer.empty() ? playerMgrSet_->GetActivePlayer(node)
                                                                    : 0;
}

int CTilebridge::LastLoginResult() {
    return deviceManagerSet_ && !deviceManagerSet_->GetLastLoginResult.empty()
               ? deviceManagerSet_->GetLastLoginResult()
               : 0;
}

// The path is copied into a string at once, so the result does not depend on how long the set
// keeps its own text.
std::string CTilebridge::StoragePathOf(const char* key) {
    if (!customerInfoSet_ || customerInfoSet_->GetStoragePath.empty()) {
        return std::string();
    }
    return TextOf(customerInfoSet_->GetStoragePath(key));
}

Panekit::IView* CTilebridge::NodeView(int node) {
    return multiNodeDisplaySet_ && !multiNodeDisplaySet_->GetWindowView.empty()
               ? multiNodeDisplaySet_->GetWindowView(node)
               : nullptr;
}

// ---- Login and live view ----

long CTilebridge::LoginDeviceEx(const char* ip, long port, const char* username, const char* password,
                                long specCap) {
    // The device of the earlier login is logged out before the new one is tried, so a failed login
    // leaves the page with no device rather than the old one.
    if (loggedIn_) {
        // The number 0 as "params" picks the overload without parameters.
        CallCurrentMethod("LogoutDevice", Json::Value(0));
    }
    // The protocol of the shown stream stays as it was: a login with another one connects again.
    loginProtocol_ = static_cast<int16_t>(specCap);
    Json::Value login = Params();
    login["ip"] = TextOf(ip);
    login["svrPort"] = static_cast<Json::Int>(port);
    login["userName"] = TextOf(username);
    login["password"] = TextOf(password);
    login["specCap"] = static_cast<Json::Int>(specCap);
    // A positive result is the device and is kept in loggedInDevice_; otherwise that member goes
    // back to 0, so it never names the device logged out above.
    const int result = ResultAsInt(ReadReplyResult(CallCurrentMethod("LoginDevice", login)));
    loggedIn_ = result > 0;
    loggedInDevice_ = result > 0 ? result : 0;
    // Rights given through SetConfig are remembered and sent again after each successful login, so
    // a page may set them before it logs in.
    if (result > 0 && !authorityList_.empty()) {
        Json::Value rights = Params();
        rights["info"] = authorityList_;
        CallCurrentMethod("SetAuthorityInfo", rights);
    }
    // The render type and the hidden buttons are set whether or not the login succeeded.
    Json::Value render = Params();
    render["type"] = 1;
    render["renderType"] = 4;
    CallCurrentMethod("SetDecodeRenderType", render);
    Json::Value buttons = Params();
    buttons["visible"] = false;
    CallCurrentMethod("SetVisibilityOfAllButtons", buttons);
    // The older method reports success as 0: device 7 is returned as 0, while a failure code such
    // as -3 passes through unchanged.
    return result < 1 ? result : 0;
}

bool CTilebridge::ConnectRealVideo(long channel, long stream) {
    // The selected window already shows this stream of this login.
    if (lastPlayerId_ != 0 && ActivePlayerOf(SelectedNode()) == lastPlayerId_ &&
        channel == connectedChannel_ && stream == connectedStream_ && loginProtocol_ == connectedProtocol_) {
        return true;
    }
    Json::Value params = Params();
    params["channel"] = static_cast<Json::Int>(channel);
    params["stream"] = static_cast<Json::Int>(stream);
    params["protocol"] = static_cast<Json::Int>(loginProtocol_);
    const int id = ResultAsInt(ReadReplyResult(CallCurrentMethod("ConnectRealVideo", params)));
    // Channel and stream are remembered only for a connection that worked. The status watch is set
    // up here for each new player because it ends after one report.
    if (id > 0) {
        WatchFirstPlayerStatus(id);
        Json::Value focus = Params();
        focus["viewIndex"] = 0;
        focus["enable"] = true;
        CallCurrentMethod("ActivateAutoFocus", focus);
        connectedChannel_ = static_cast<int32_t>(channel);
        connectedStream_ = static_cast<int32_t>(stream);
    }
    // Written on failure as well: an id of 0 or less replaces the former player, so the shortcut
    // above cannot answer for it and the next call connects again.
    lastPlayerId_ = id;
    connectedProtocol_ = loginProtocol_;
    return id > 0;
}

// ---- Full screen, window commands and talk ----

bool CTilebridge::SetFullScreenMode(int fullscreen) {
    Json::Value params = Params();
    params["flag"] = fullscreen > 0;
    return CallForBool("SetFullscreen", params);
}

bool CTilebridge::OnFullScreenClk() {
    // The result of the current call is dropped: the page gets true even if full screen was
    // refused.
    SetFullScreenMode(1);
    return true;
}

// Chooses the storage folder by what the window is playing. If its "realVideo" player is 3 and the
// active player is 3, the live folder is used; if the active player is 4, or there is no live
// player, the playback folder is.
bool CTilebridge::SnapshotOfSelectedWindow(long format) {
    const int node = SelectedNode();
    int live = 0;
    if (playerMgrSet_ && !playerMgrSet_->GetPlayerID.empty()) {
        live = playerMgrSet_->GetPlayerID(node, "realVideo");
    }
    const char* key = live > 0 && live == ActivePlayerOf(node) ? "LiveSnapshot" : "PlaybackSnapshot";
    Json::Value params = Params();
    params["format"] = static_cast<Json::Int>(format);
    params["path"] = StoragePathOf(key);
    params["open"] = true;
    return CallForBool("CrabOnePicture", params);
}

bool CTilebridge::EnableByName(const char* method, bool enable) {
    Json::Value params = Params();
    params["enable"] = enable;
    return CallForBool(method, params);
}

// `style` picks the command, and `state` means something different in each. Mind the two truth
// tests: styles 1, 11, 14, 15, 31 and 35 take any non-zero state as on, while 3, 5, 10, 16 and 23
// need a positive one, so -1 switches the first group on and the second off.
bool CTilebridge::SubVideoWndCtrl(long style, long state) {
    switch (style) {
        case 1:
            return playerMgrSet_ && !playerMgrSet_->ControlPlayerAudio.empty() &&
                   playerMgrSet_->ControlPlayerAudio(LastLoginResult(), state != 0);
        // Here `state` is the picture format, passed on as it is, not a switch.
        case 2:
            return SnapshotOfSelectedWindow(state);
        // One number carries both format and switch: 0 stops recording, 1 starts it with format 0,
        // 2 with format 1. When stopping, the format goes out as -1 beside a false "enable".
        case 3: {
            Json::Value params = Params();
            params["format"] = static_cast<Json::Int>(state - 1);
            params["enable"] = state > 0;
            return CallForBool("ControlRecordingVideo", params);
        }
        case 5:
            return EnableByName("ActiveLocalEnlarge", state > 0);
        // The format is shifted by one as in style 3, but there is no off state: "open" is true
        // whatever `state` is.
        case 9: {
            Json::Value params = Params();
            params["format"] = static_cast<Json::Int>(state - 1);
            params["path"] = "";
            params["open"] = true;
            return CallForBool("CrabTriplePicture", params);
        }
        case 10:
            return EnableByName("EnableManualLocate", state > 0);
        // The grid is shown or hidden first and its outcome is not reported; the answer is that of
        // the locating call alone, and false if that slot is empty.
        case 11: {
            if (!ptzLocateSet_) {
                return false;
            }
            if (!ptzLocateSet_->ShowGridShape.empty()) {
                ptzLocateSet_->ShowGridShape(state != 0);
            }
            return !ptzLocateSet_->ActivatePTZLocate.empty() &&
                   ptzLocateSet_->ActivatePTZLocate(SelectedNode(), state != 0);
        }
        // Two older commands share one slot: 14 controls audio channel 0 and 15 controls channel
        // 1.
        case 14:
        case 15:
            return playerMgrSet_ && !playerMgrSet_->ControlAudioChannel.empty() &&
                   playerMgrSet_->ControlAudioChannel(style == 14 ? 0 : 1, state != 0);
        case 16:
            return EnableByName("ActiveLocalFocus", state > 0);
        case 23:
            return EnableByName("ActiveMeasureDistance", state > 0);
        case 31: {
            Json::Value params = Params();
            params["num"] = 1;
            params["bOpen"] = state != 0;
            params["nChannel"] = 0;
            return CallForBool("CatchPictureFromDev", params);
        }
        case 35: {
            Json::Value params = Params();
            params["enable"] = state != 0;
            params["nViewIndex"] = 0;
            return CallForBool("ActiveKeepRegion", params);
        }
        default:
            return false;
    }
}

// Talk is tied to the device of the latest login. A flag of 0 or below closes it.
bool CTilebridge::ControlTalkingFlag(int flag) {
    Json::Value params = Params();
    params["deviceID"] = static_cast<Json::UInt>(LastLoginResult());
    return CallForBool(flag > 0 ? "OpenVoiceTalk" : "CloseVoiceTalk", params);
}

const char* CTilebridge::GetPlayedTime(int /*playerId*/) {
    // "params" null, so the synchronous call takes the request and the parameterless method answers.
    playedTimeText_ = ResultAsText(ReadReplyResult(CallCurrentMethod("GetPlayTime", Json::Value())));
    // The pointer leads into a member, so the text stays valid after the return but only until the
    // next GetPlayedTime call or the end of this object. The player id is not used.
    return playedTimeText_.c_str();
}

// The format doubles as the file extension: "shot" with "jpg" is written as "shot.jpg" in format
// 1. The comparison is exact, so "JPG" gives format 0 and the extension ".JPG".
bool CTilebridge::SnapOnePicture(const char* path, const char* format, bool flag) {
    const std::string kind = TextOf(format);
    Json::Value params = Params();
    params["format"] = kind == "jpg" ? 1 : 0;
    params["path"] = TextOf(path) + "." + kind;
    params["open"] = flag;
    // The current method answers a code, 0 when the picture was written.
    return ResultIsZero(ReadReplyResult(CallCurrentMethod("CrabOnePictureByName", params)));
}

// ---- The picture over the video ----

// A view draws only its own elements: each window gets its picture element the first time the
// picture shows over it, made by its view (which owns it).
Panekit::IElement* CTilebridge::ImageElementOf(int window) {
    return MadeImageElement(window, imageElements_);
}

// Serves both maps, the shown elements and the spares. Only an element that was really made is
// stored, so a window without a view is tried again on the next call. The maps hold plain pointers
// and must not delete them.
Panekit::IElement* CTilebridge::MadeImageElement(int window, std::map<int, Panekit::IElement*>& elements) {
    const auto found = elements.find(window);
    if (found != elements.end()) {
        return found->second;
    }
    Panekit::IView* view = NodeView(window);
    Panekit::IElement* made = view == nullptr ? nullptr : view->CreateElement("ImageShape");
    if (made != nullptr) {
        elements.emplace(window, made);
    }
    return made;
}

// Dereferences imageElement_ unchecked: callers must make sure it is set, and that imageWindow_
// belongs to it.
void CTilebridge::PlaceImageElement() {
    Partsdeck::WindowViewRects::PlacePictureElement(*imageElement_, multiNodeDisplaySet_.get(), imageWindow_);
}

bool CTilebridge::ShowImageInWindow(const char* path, bool enable) {
    // The picture is read from this computer: only inside the page folders (an empty path shows none).
    const Foundation::LocalPath picture = Foundation::CheckLocalPath(path, Foundation::PathUse::Read);
    // A refused path and an empty one both test false; only the refused one ends the call, before
    // anything on the display has changed.
    if (!picture && !picture.Empty()) {
        return false;
    }
    const bool rootReady = multiNodeDisplaySet_ && !multiNodeDisplaySet_->IsDisplayCreated.empty() &&
                           multiNodeDisplaySet_->IsDisplayCreated();
    // A page may show a picture before any video, when no display exists yet. One is created
    // first, since the window and its view are looked up below, and its toolbar is hidden.
    if (!rootReady) {
        if (multiNodeDisplaySet_ && !multiNodeDisplaySet_->CreateDefaultDisplay.empty()) {
            multiNodeDisplaySet_->CreateDefaultDisplay();
        }
        Json::Value toolbar = Params();
        toolbar["visible"] = false;
        CallCurrentMethod("ShowToolbar", toolbar);
    }
    // Over the window selected now; a selection without a window cannot hold one.
    const int window = SelectedNode();
    Panekit::IElement* element = ImageElementOf(window);
    if (element == nullptr) {
        return false;
    }
    if (!picture.Empty()) {
        // Read first, into the window's spare element: a picture that cannot be read leaves the one shown.
        Panekit::IElement* spare = MadeImageElement(window, spareImageElements_);
        // If the spare cannot be made or the file cannot be read, the call ends before the maps or
        // any visible element are touched.
        if (spare == nullptr || !spare->SetImage(picture.c_str())) {
            return false;
        }
        // The two elements trade places. With A shown and B spare, a new picture is read into B, B
        // becomes the shown one and A the spare, and the next picture is read into A. Both entries
        // must change together, or one element would stand in both maps.
        spareImageElements_[window] = element;
        imageElements_[window] = spare;
        element->Show(false);
        element = spare;
    }
    // This matters when the selection has moved to another window: only one window shows the
    // picture at a time. In the same window it merely hides the swapped-out element again.
    if (imageElement_ != nullptr && imageElement_ != element) {
        imageElement_->Show(false);  // the picture leaves the window it was over
    }
    // Element and window are stored before PlaceImageElement, which reads both. With `enable`
    // false the picture is still loaded and placed, just not visible.
    imageElement_ = element;
    imageWindow_ = window;
    imageElement_->Show(enable);
    imageShown_ = enable;
    PlaceImageElement();
    if (picture.Empty()) {
        imageElement_->SetImage("");  // no picture: the element shows none
    }
    return true;
}

void CTilebridge::OnVideoRegionChange(int window, const wpRect& /*ignored*/) {
    // Only the window under the picture matters, and only while the picture is shown. A hidden one
    // is not moved here; the next ShowImageInWindow places it afresh. The null test also meets
    // PlaceImageElement's precondition.
    if (imageElement_ == nullptr || !imageShown_ || window != imageWindow_) {
        return;
    }
    PlaceImageElement();
}

// ---- File dialogs ----

bool CTilebridge::SetFilter(const char* filter) {
    // Kept until the next SetFilter and used by both ShowOpen and ShowSave; the default file name
    // goes only to ShowSave.
    fileFilter_ = TextOf(filter);
    return true;
}

bool CTilebridge::SetFilename(const char* filename) {
    defaultFileName_ = TextOf(filename);
    return true;
}

bool CTilebridge::ShowOpen() {
    Json::Value params = Params();
    params["filter"] = fileFilter_;
    return CallForBool("SelectOpenFile", params);
}

bool CTilebridge::ShowSave() {
    Json::Value params = Params();
    params["filter"] = fileFilter_;
    params["defaultName"] = defaultFileName_;
    return CallForBool("SelectSaveFile", params);
}

// As with GetPlayedTime, the returned text lives in a member and is replaced by the next call, so
// a caller must copy it before asking for another type.
const char* CTilebridge::GetConfigPath(long type) {
    Json::Value params = Params();
    params["type"] = static_cast<Json::Int>(type);
    configPathText_ = ResultAsText(ReadReplyResult(CallCurrentMethod("GetStoragePath", params)));
    return configPathText_.c_str();
}

// ---- Configuration files and rights ----

bool CTilebridge::PostOneHttpRequest(const char* url, const char* fileName, const char* /*contentType*/,
                                     const char* sessionID, const char* /*event*/) {
    // Stored before the call, because OnConfigFileImported puts this URL into the message that
    // reports the result, and the current event does not bring it.
    importUrl_ = TextOf(url);
    Json::Value params = Params();
    params["sessionID"] = TextOf(sessionID);
    params["fileName"] = TextOf(fileName);
    return CallForBool("ImportConfigFile", params);
}

bool CTilebridge::RequestOneCGIInteraction(const char* url, const char* fileName, const char* /*event*/) {
    exportUrl_ = TextOf(url);
    // The session id is taken as whatever follows the last '=': "/export?type=1&session=abc" gives
    // "abc". A URL without '=' is sent whole, and one ending in '=' gives an empty id.
    const std::size_t equals = exportUrl_.find_last_of('=');
    Json::Value params = Params();
    params["sessionID"] = equals == std::string::npos ? exportUrl_ : exportUrl_.substr(equals + 1);
    params["fileName"] = TextOf(fileName);
    return CallForBool("ExportConfigFile", params);
}

bool CTilebridge::SetConfig(const char* name, const char* table) {
    // Other configuration names are accepted and ignored, so the page sees success although no
    // current call is made.
    if (TextOf(name) != "AuthorityList") {
        return true;
    }
    // Remembered before the call and whatever its result, so that LoginDeviceEx can send the list
    // again after a later login.
    authorityList_ = TextOf(table);
    Json::Value params = Params();
    params["info"] = authorityList_;
    return CallForBool("SetAuthorityInfo", params);
}

// ---- Mode numbers and the heat map ----

bool CTilebridge::SetShowMultiScreenModeNumber(int mode) {
    const char* name = NameOfNumber(kSplitModeNames, mode);
    // An unknown number is refused here, without a current call; SetFeShowModeNumber does the same
    // with its own table.
    if (name == nullptr) {
        return false;
    }
    Json::Value params = Params();
    params["mode"] = name;
    return CallForBool("SetShowMultiScreenMode", params);
}

bool CTilebridge::SetFeShowModeNumber(int mode) {
    const char* name = NameOfNumber(kFisheyeModeNames, mode);
    if (name == nullptr) {
        return false;
    }
    Json::Value params = Params();
    params["mode"] = name;
    return CallForBool("SetFeShowMode", params);
}

// The type number picks a name (2 gives "HumanTrack"), and a number outside 0 to 2 returns 0 with
// no map requested. The times go on as the page wrote them, unchecked, and the channel is fixed at
// 0.
int CTilebridge::CreateAiHeatMap(const char* begTime, const char* endTime, int type, int ptzID) {
    const char* name = NameOfNumber(kHeatMapTypes, type);
    if (name == nullptr) {
        return 0;
    }
    Json::Value params = Params();
    params["type"] = name;
    params["beginTime"] = TextOf(begTime);
    params["endTime"] = TextOf(endTime);
    params["ptzID"] = ptzID;
    params["channel"] = 0;
    return ResultAsInt(ReadReplyResult(CallCurrentMethod("CreateAIHeatMap", params)));
}

}  // namespace Tilebridge
