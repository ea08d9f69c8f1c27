// Event translation of Tilebridge::CTilebridge: once active, every text the page host would send
// comes here (slot 0 of Partsdeck::IAdaptorSet); the events of the table reach the page in their
// older form, everything else is dropped. The signal handlers add the older events that have no
// current event of their own.
#include <string>
#include <utility>

#include "adaptor/CTilebridge.h"
#include "adaptor/ListenerArguments.h"
#include "adaptor/PathParts.h"
#include "framework/CClosureTask.h"
#include "framework/JsonText.h"

namespace Tilebridge {

namespace {

using Args = ListenerArguments;

// Looks a member up without throwing or copying. A `params` that is null, an array or a plain
// value counts as having no members, and a missing member gives the shared null value. An event
// sent without "params" therefore still reaches its handler, which reads 0, false or empty text.
// The returned reference points into `params` or at the static, so it must not outlive `params`.
const Json::Value& Field(const Json::Value& params, const char* name) {
    static const Json::Value kAbsent;
    if (!params.isObject()) {
        return kAbsent;
    }
    const Json::Value* found = params.find(name, name + std::char_traits<char>::length(name));
    return found == nullptr ? kAbsent : *found;
}

// The JSON reader's conversions; a member of a kind they do not take reads as absent.
int IntField(const Json::Value& params, const char* name) {
    // Strings are turned away before the conversion, so "5" reads as 0. A fraction is cut (2.7
    // gives 2), and a number outside the int range, such as 3000000000, makes asInt throw and
    // reads as 0.
    const Json::Value& value = Field(params, name);
    try {
        return value.isNull() || value.isString() ? 0 : value.asInt();
    } catch (const std::exception&) {
        return 0;
    }
}

double DoubleField(const Json::Value& params, const char* name) {
    const Json::Value& value = Field(params, name);
    try {
        return value.isNull() || value.isString() ? 0.0 : value.asDouble();
    } catch (const std::exception&) {
        return 0.0;
    }
}

bool BoolField(const Json::Value& params, const char* name) {
    // A number counts as true unless it is zero; a string such as "true" reads as false.
    const Json::Value& value = Field(params, name);
    try {
        return value.isNull() || value.isString() ? false : value.asBool();
    } catch (const std::exception&) {
        return false;
    }
}

// Takes more than strings: asString turns 5 into "5" and true into "true". Objects and arrays make
// it throw and read as empty text, so structured members need StyledField instead.
std::string TextField(const Json::Value& params, const char* name) {
    const Json::Value& value = Field(params, name);
    try {
        return value.isNull() ? std::string() : value.asString();
    } catch (const std::exception&) {
        return std::string();
    }
}

// Unlike TextField, a number or truth value is not turned into text here: anything but a real
// string gives empty text.
std::string RawStringField(const Json::Value& params, const char* name) {
    const Json::Value& value = Field(params, name);
    return value.isString() ? value.asString() : std::string();
}

std::string StyledField(const Json::Value& params, const char* name) {
    return Foundation::WriteStyledJson(Field(params, name));
}

// The same envelope that HandlePageEvent takes apart, an object with "event" and "params", used
// for the older events that travel as JSON text.
Json::Value OlderEvent(const char* event, const Json::Value& params) {
    Json::Value root(Json::objectValue);
    root["event"] = event;
    root["params"] = params;
    return root;
}

}  // namespace

// Wraps the work in a task that first asks whether liveness_ still exists. The share got from
// lock() is given back before work() starts, so the check holds only because the object is
// destroyed on the thread that runs the tasks. The template is defined in this source file, so
// only code here can call it.
template <class Work>
void CTilebridge::RunOnComponentThread(Work work) {
    std::weak_ptr<int> alive = liveness_;
    auto task = [alive = std::move(alive), work = std::move(work)]() mutable {
        if (alive.lock()) {
            work();
        }
    };
    // Without a task runner the work runs at once, on the caller's thread, before this returns.
    if (context_.RunTask.empty()) {
        task();
        return;
    }
    context_.RunTask(Foundation::MakeClosureTask(std::move(task)));
}

// ---- Entry points ----

void CTilebridge::ForwardPageEvent(const char* text) {
    // A std::string cannot be built from a null pointer, so this test has to come before the copy
    // below.
    if (text == nullptr) {
        return;
    }
    // The sender's buffer is gone once this returns; the table is read on the component thread.
    RunOnComponentThread([this, copy = std::string(text)] { HandlePageEvent(copy); });
}

// Finds the older form by the event's name. For example,
// {"event":"ResolutionChange","params":{"width":1920,"height":1080}} ends in OnResolutionChange,
// which calls the listener with 1920 and 1080. Text that does not parse, a root that is no object,
// a missing or empty name and a name outside the table all end here silently.
void CTilebridge::HandlePageEvent(const std::string& text) {
    Json::Value root;
    if (!Foundation::ParseJson(text, root) || !root.isObject()) {
        return;
    }
    const Json::Value& event = Field(root, "event");
    if (!event.isString() || event.asString().empty()) {
        return;
    }
    auto found = eventHandlers_.find(event.asString());
    if (found == eventHandlers_.end() || found->second.empty()) {
        return;
    }
    // The handler gets a reference into `root`, which dies when this returns, so a handler must
    // copy whatever it wants to keep.
    found->second(Field(root, "params"));
}

// A null name is sent on as empty text, so the page still hears of the snapshot. The channel and
// the picture size have no place in the older message and are dropped.
void CTilebridge::OnCatchOnePicture(int /*channel*/, const char* name, int /*width*/, int /*height*/) {
    // Raised on the snapshot worker once the file is written: the name is copied before it returns.
    RunOnComponentThread([this, copy = std::string(name == nullptr ? "" : name)] { SendCatchPicture(copy); });
}

// Shared by the snapshot signal and the "SnapOnePictureResult" event, so both reach the page as
// the same JSON text.
void CTilebridge::SendCatchPicture(const std::string& name) {
    Json::Value params(Json::objectValue);
    params["name"] = name;
    SendMessageText(Foundation::WriteStyledJson(OlderEvent("CatchPicture", params)));
}

// JSON texts go to the one "message" listener, and the page tells them apart by their "event"
// member; the other older events call a listener of their own name.
void CTilebridge::SendMessageText(const std::string& text) {
    Args().Text(text).Invoke(context_, "message");
}

// Only mode 0 shows the toolbar; any other mode hides it. The request is built by hand and given
// straight to the host, and its reply is not read.
void CTilebridge::OnModeChanged(int mode) {
    if (context_.CallMethodSync.empty()) {
        return;
    }
    Json::Value params(Json::objectValue);
    params["visible"] = mode == 0;
    Json::Value request(Json::objectValue);
    request["method"] = "ShowToolbar";
    request["params"] = params;
    context_.CallMethodSync(Foundation::WriteStyledJson(request).c_str());
}

// The second argument is 1 only for PlayerPlaying. A first report with any other status sends 0
// and still uses up the single translation, because the disconnect below does not look at the
// status.
bool CTilebridge::OnFirstPlayerStatus(int /*windowId*/, int playerId,
                                      Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                      Partsdeck::IPlayerMgrSet::PlayingSubState /*subState*/) {
    Args()
        .Int(0)
        .Int(status == Partsdeck::IPlayerMgrSet::PlayerPlaying ? 1 : 0)
        .Int(0)
        .Invoke(context_, "StateChanged");
    // Only the first report after an older connection is translated.
    if (playerMgrSet_ && !playerMgrSet_->DisconnectPlayerStatus.empty()) {
        // A delegate built again from the same object and method compares equal to the one that
        // was connected, so no copy of it has to be kept.
        playerMgrSet_->DisconnectPlayerStatus(
            playerId, Partsdeck::IPlayerMgrSet::StatusHandler(this, &CTilebridge::OnFirstPlayerStatus));
    }
    return true;
}

// ---- The event table ----

void CTilebridge::InsertEventTable() {
    using C = CTilebridge;
    // The key is the current event's name; the older listener's name stands in the handler and
    // often differs, as with "LocalEnlargingCancelled", which calls "RButtonDown". Three region
    // events share one handler because their older form is the same. The keys must match the
    // host's spelling exactly, odd ones included.
    const std::pair<const char*, void (C::*)(const Json::Value&)> entries[] = {
        {"LocalEnlargingCancelled", &C::OnLocalEnlargingCancelled},
        {"SelectedFileInfo", &C::OnSelectedFileInfo},
        {"SelectedDirectory", &C::OnSelectedDirectory},
        {"FocusStatus", &C::OnFocusStatus},
        {"ManualLocate", &C::OnRegionEvent},
        {"PTZLocate", &C::OnRegionEvent},
        {"SuperRegionDataChangeded", &C::OnRegionEvent},
        {"SelectLocolFocusRegion", &C::OnSelectLocolFocusRegion},
        {"ConfigFileExported", &C::OnConfigFileExported},
        {"ConfigFileImported", &C::OnConfigFileImported},
        {"MeasureDistance", &C::OnMeasureDistance},
        {"ResolutionChange", &C::OnResolutionChange},
        {"JpegVideoJoinInfo", &C::OnJpegVideoJoinInfo},
        {"MotionDetectConfig", &C::OnMotionDetectConfig},
        {"SnapOnePictureResult", &C::OnSnapOnePictureResult},
        {"RealTimeVideoException", &C::OnRealTimeVideoException},
        {"RecordDiskFull", &C::OnRecordDiskFull},
        {"WorkSuitInfoRegister", &C::OnWorkSuitInfoRegister},
        {"WorkSuitRegPicNum", &C::OnWorkSuitRegPicNum},
        {"KeepRegionInfo", &C::OnKeepRegionInfo},
        {"FDPictureUrl", &C::OnFDPictureUrl},
        {"FRPictureUrl", &C::OnFRPictureUrl},
        {"HumanTrait", &C::OnHumanTrait},
        {"TrafficJunction", &C::OnTrafficJunction},
        {"SplitMode", &C::OnSplitMode},
        {"HeatMapStatus", &C::OnHeatMapStatus},
        {"FeInstallMode", &C::OnFeInstallMode},
    };
    // AddEventHandler leaves an existing entry alone, so a handler added earlier under one of
    // these names wins over the table, and filling the table twice changes nothing.
    for (const auto& [name, handler] : entries) {
        AddEventHandler(name, EventHandler(this, handler));
    }
}

void CTilebridge::OnLocalEnlargingCancelled(const Json::Value& params) {
    Args().Int(IntField(params, "state")).Invoke(context_, "RButtonDown");
}

// The older listener wants the bare name first and the full path second, so the name is cut from
// the path here.
void CTilebridge::OnSelectedFileInfo(const Json::Value& params) {
    const std::string fullName = TextField(params, "FileName");
    Args()
        .Text(FileNameOfPath(fullName))
        .Text(fullName)
        .Text(TextField(params, "Accepts"))
        .Invoke(context_, "FileDialogInfo");
}

// Directories answer through the same listener as files: the path stays in second place, and the
// name and accepted types are sent empty to keep the three positions.
void CTilebridge::OnSelectedDirectory(const Json::Value& params) {
    Args().Text("").Text(TextField(params, "PathName")).Text("").Invoke(context_, "FileDialogInfo");
}

void CTilebridge::OnFocusStatus(const Json::Value& params) {
    Args()
        .Double(DoubleField(params, "focus"))
        .Double(DoubleField(params, "zoom"))
        .Text(RawStringField(params, "focusStatus"))
        .Invoke(context_, "FocusZoomStatus");
}

// The listener reads its arguments by position: index, left, top, right, bottom. A missing edge
// arrives as 0 and does not shift the others.
void CTilebridge::OnRegionEvent(const Json::Value& params) {
    Args()
        .Int(IntField(params, "index"))
        .Int(IntField(params, "left"))
        .Int(IntField(params, "top"))
        .Int(IntField(params, "right"))
        .Int(IntField(params, "bottom"))
        .Invoke(context_, "RegionChanged");
}

void CTilebridge::OnSelectLocolFocusRegion(const Json::Value& params) {
    Args()
        .Int(0)
        .Int(IntField(params, "left"))
        .Int(IntField(params, "top"))
        .Int(IntField(params, "right"))
        .Int(IntField(params, "bottom"))
        .Invoke(context_, "LocalFocus");
}

// Success becomes 200 and everything else 1, including an event without "success"; both code
// members carry the same number. The URL is not in the current event: it is the one remembered by
// the latest older export or import call. The page reads these keys, so their spelling is part of
// the message.
void CTilebridge::SendConfigFileMessage(const char* event, const std::string& url,
                                        const Json::Value& params) {
    const int code = BoolField(params, "success") ? 200 : 1;
    Json::Value older(Json::objectValue);
    older["reqURL"] = url;
    older["code"] = code;
    older["errorCode"] = code;
    older["statueCode"] = "";
    SendMessageText(Foundation::WriteFastJson(OlderEvent(event, older)));
}

void CTilebridge::OnConfigFileExported(const Json::Value& params) {
    SendConfigFileMessage("configFileExport", exportUrl_, params);
}

void CTilebridge::OnConfigFileImported(const Json::Value& params) {
    SendConfigFileMessage("configFileImport", importUrl_, params);
}

// Only the window and the point are known here. They go to places 1, 3 and 4 of seven; the zeros
// keep the other places filled.
void CTilebridge::OnMeasureDistance(const Json::Value& params) {
    Args()
        .Int(IntField(params, "winID"))
        .Int(0)
        .Int(IntField(params, "x"))
        .Int(IntField(params, "y"))
        .Int(0)
        .Int(0)
        .Int(0)
        .Invoke(context_, "MousePtzEvent");
}

void CTilebridge::OnResolutionChange(const Json::Value& params) {
    Args()
        .Int(IntField(params, "width"))
        .Int(IntField(params, "height"))
        .Invoke(context_, "ResolutionChange");
}

void CTilebridge::OnJpegVideoJoinInfo(const Json::Value& params) {
    Args()
        .Bool(BoolField(params, "result"))
        .Text(TextField(params, "pano"))
        .Text(TextField(params, "dist"))
        .Text(TextField(params, "pic"))
        .Invoke(context_, "JpegVideoJoinInfo");
}

void CTilebridge::OnMotionDetectConfig(const Json::Value& params) {
    // The older listener takes the kind of configuration as its first argument.
    Args().Text("MotionDetect").Text(TextField(params, "info")).Invoke(context_, "OutPutStringInfo");
}

void CTilebridge::OnSnapOnePictureResult(const Json::Value& params) {
    SendCatchPicture(TextField(params, "name"));
}

// Error 1 becomes the pair 17 and 1. Any other number, or no "error" member at all, becomes 0 and
// -1.
void CTilebridge::OnRealTimeVideoException(const Json::Value& params) {
    const bool disconnected = IntField(params, "error") == 1;
    Args().Int(disconnected ? 17 : 0).Int(disconnected ? 1 : -1).Invoke(context_, "ErrorCode");
}

void CTilebridge::OnRecordDiskFull(const Json::Value& /*params*/) {
    Args().Invoke(context_, "RecordDiskFull");
}

void CTilebridge::OnWorkSuitInfoRegister(const Json::Value& params) {
    Args()
        .Text(TextField(params, "Tag"))
        .Int(IntField(params, "Status"))
        .Text(TextField(params, "FileName"))
        .Invoke(context_, "WorkSuitInfoRegister");
}

// Member names are case-sensitive: this event carries "status", while OnWorkSuitInfoRegister reads
// "Status".
void CTilebridge::OnWorkSuitRegPicNum(const Json::Value& params) {
    Args().Int(IntField(params, "num")).Int(IntField(params, "status")).Invoke(context_, "WorkSuitRegPicNum");
}

void CTilebridge::OnKeepRegionInfo(const Json::Value& params) {
    Args()
        .Int(IntField(params, "left"))
        .Int(IntField(params, "top"))
        .Int(IntField(params, "right"))
        .Int(IntField(params, "bottom"))
        .Invoke(context_, "KeepRegionInfo");
}

void CTilebridge::OnFDPictureUrl(const Json::Value& params) {
    Args().Text(TextField(params, "info")).Invoke(context_, "FDPictureUrl");
}

void CTilebridge::OnFRPictureUrl(const Json::Value& params) {
    Args().Text(TextField(params, "info")).Invoke(context_, "FRPictureUrl");
}

// "info" may be a whole object, which TextField would reduce to empty text; it is written out as
// JSON for the page to parse. OnTrafficJunction and OnSplitMode do the same.
void CTilebridge::OnHumanTrait(const Json::Value& params) {
    Args().Text(StyledField(params, "info")).Invoke(context_, "HumanTrait");
}

void CTilebridge::OnTrafficJunction(const Json::Value& params) {
    Args().Text(StyledField(params, "info")).Invoke(context_, "TrafficJunction");
}

void CTilebridge::OnSplitMode(const Json::Value& params) {
    Args().Text(StyledField(params, "data")).Invoke(context_, "SplitMode");
}

// Builds a fresh object holding just "Status", so other members of the current event do not reach
// the page, and a missing status is sent as 0.
void CTilebridge::OnHeatMapStatus(const Json::Value& params) {
    Json::Value older(Json::objectValue);
    older["Status"] = IntField(params, "Status");
    SendMessageText(Foundation::WriteStyledJson(OlderEvent("HeatMapStatus", older)));
}

void CTilebridge::OnFeInstallMode(const Json::Value& params) {
    Args().Int(IntField(params, "installMode")).Invoke(context_, "FeInstallMode");
}

}  // namespace Tilebridge
