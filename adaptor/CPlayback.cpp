#include "adaptor/CPlayback.h"

#include <algorithm>
#include <string>

#include "adaptor/CTilebridge.h"
#include "adaptor/ListenerArguments.h"
#include "adaptor/PathParts.h"
#include "adaptor/TranslatedCall.h"
#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Tilebridge {

namespace {

using Signal0Handler = fastdelegate::FastDelegate0<>;

std::string TextOf(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

// The older folder of a save name: a final separator dropped, then what comes before the later of
// the last "\" and "/"; the whole (shortened) text when it has neither.
std::string OlderFolderOf(const std::string& saveName) {
    std::string copy = saveName;
    if (!copy.empty() && (copy.back() == '\\' || copy.back() == '/')) {
        copy.pop_back();
    }
    return copy.find_last_of("\\/") == std::string::npos ? copy : FolderOfPath(copy);
}

}  // namespace

CPlayback::CPlayback(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    Foundation::ConnectHostSignal(&context_, "InterfaceInstantiationSignal",
                                  Signal0Handler(this, &CPlayback::OnInterfaceInstantiation));
    Foundation::ConnectHostSignal(&context_, "ImplComLoaded",
                                  Signal0Handler(this, &CPlayback::OnImplComLoaded));
}

CPlayback::~CPlayback() {
    Foundation::DisconnectHostSignal(&context_, "InterfaceInstantiationSignal",
                                     Signal0Handler(this, &CPlayback::OnInterfaceInstantiation));
    Foundation::DisconnectHostSignal(&context_, "ImplComLoaded",
                                     Signal0Handler(this, &CPlayback::OnImplComLoaded));
    Foundation::DisconnectHostSignal(&context_, "WebTypeSignal", Signal0Handler(this, &CPlayback::OnWebType));
    // The adaptor may outlive this object: its table must not call it afterwards.
    if (adaptor_) {
        adaptor_->RemoveEventHandler("DownLoadError",
                                     CTilebridge::EventHandler(this, &CPlayback::OnDownLoadError));
    }
}

void CPlayback::OnInterfaceInstantiation() {
    customerInfoSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    adaptor_ = Foundation::QueryInterfaceSetOf<CTilebridge>(&context_, "");
}

void CPlayback::OnImplComLoaded() {
    Foundation::ConnectHostSignal(&context_, "WebTypeSignal", Signal0Handler(this, &CPlayback::OnWebType));
}

void CPlayback::OnWebType() {
    if (!customerInfoSet_ || customerInfoSet_->GetWebType.empty()) {
        return;
    }
    const char* webType = customerInfoSet_->GetWebType();
    if (webType == nullptr || std::string(webType) != "gen4.0") {
        return;
    }
    RegisterOlderMethods();
    if (adaptor_) {
        adaptor_->AddEventHandler("DownLoadError",
                                  CTilebridge::EventHandler(this, &CPlayback::OnDownLoadError));
    }
}

void CPlayback::RegisterOlderMethods() {
    using Foundation::MakeComMethod;
    using C = CPlayback;
    if (context_.RegisterMethod.empty()) {
        return;
    }
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        context_.RegisterMethod(name, 0, method);
    };
    const bool first = !registered_;
    registered_ = true;
    // Older page method "DownloadByTimeEx": downloads the record of fileInfo from beginTime to endTime into savedFileName's name in format; 1 when the download started, else -6.
    add("DownloadByTimeEx", MakeComMethod(this, &C::DownloadByTimeEx, "nRecordFileType", "beginTime",
                                          "endTime", "savedFileName", "format", "fileInfo"));
    // Older page method "GetPlaybackMsg": the progress of the download started last, in thousandths (at most 1000).
    add("GetPlaybackMsg", MakeComMethod(this, &C::GetPlaybackMsg, "lcmd"));
    // Older page method "DownloadByRecordFile": downloads the record file fileInfo as saveName in format; 1 when the download started, else -6.
    add("DownloadByRecordFile",
        MakeComMethod(this, &C::DownloadByRecordFile, "fileInfo", "saveName", "format"));
    // Older page method "StopDownload": stops the download requestID, or every download when that one is unknown; true when one stopped.
    add("StopDownload", MakeComMethod(this, &C::StopDownload, "requestID"));
    // Older page method "DownloadByRecordFileEx": downloads the record file fileInfo to the folder and name of saveName in format; 1 when the download started, else -6.
    add("DownloadByRecordFileEx",
        MakeComMethod(this, &C::DownloadByRecordFileEx, "fileInfo", "saveName", "format"));
    // Never replaced by an equal registration (no parameters): made once.
    if (first) {
        // Older page method "SingleFramePlayBack": the selected playback steps one frame back; true when done.
        add("SingleFramePlayBack", MakeComMethod(this, &C::SingleFramePlayBack));
    }
    // Older page method "PlaySetVolume": the volume of the selected playback; true when set.
    add("PlaySetVolume", MakeComMethod(this, &C::PlaySetVolume, "volume"));
}

void CPlayback::OnDownLoadError(const Json::Value& /*params*/) {
    ListenerArguments().Int(-1).Int(0).Invoke(context_, "DownLoadError");
}

// ---- Calls ----

bool CPlayback::CallForBool(const char* method, const Json::Value& params) {
    return ResultAsBool(ReadReplyResult(CallCurrentMethod(context_, method, params)));
}

int CPlayback::CallForInt(const char* method, const Json::Value& params) {
    return ResultAsInt(ReadReplyResult(CallCurrentMethod(context_, method, params)));
}

int CPlayback::StartedDownload(const char* method, const Json::Value& params) {
    requestId_ = CallForInt(method, params);
    return requestId_ != 0 ? 1 : -6;
}

int CPlayback::DownloadByTimeEx(long /*nRecordFileType*/, const char* beginTime, const char* endTime,
                                const char* savedFileName, const char* format, const char* fileInfo) {
    Json::Value params(Json::objectValue);
    params["fileInfo"] = TextOf(fileInfo);
    params["path"] = "";
    params["savedName"] = FileNameOfPath(TextOf(savedFileName));
    params["startTime"] = TextOf(beginTime);
    params["endTime"] = TextOf(endTime);
    params["format"] = TextOf(format);
    return StartedDownload("DownloadByTime", params);
}

long CPlayback::GetPlaybackMsg(long /*lcmd*/) {
    Json::Value params(Json::objectValue);
    params["requestID"] = static_cast<Json::UInt>(requestId_);
    return std::min(CallForInt("GetDownoadProgress", params), 1000);
}

int CPlayback::DownloadByRecordFile(const char* fileInfo, const char* saveName, const char* format) {
    Json::Value params(Json::objectValue);
    params["fileInfo"] = TextOf(fileInfo);
    params["path"] = "";
    params["savedName"] = TextOf(saveName);
    params["format"] = TextOf(format);
    return StartedDownload("DownloadByFile", params);
}

bool CPlayback::StopDownload(unsigned int requestID) {
    Json::Value one(Json::objectValue);
    one["requestID"] = requestID;
    if (CallForBool("StopDownloadEx", one)) {
        return true;
    }
    return CallForBool("StopAllDownload", Json::Value());
}

int CPlayback::DownloadByRecordFileEx(const char* fileInfo, const char* saveName, const char* format) {
    const std::string name = TextOf(saveName);
    Json::Value params(Json::objectValue);
    params["fileInfo"] = TextOf(fileInfo);
    params["path"] = OlderFolderOf(name);
    params["saveName"] = FileNameOfPath(name);
    params["format"] = TextOf(format);
    return StartedDownload("DownloadByFileEx", params);
}

bool CPlayback::SingleFramePlayBack() {
    return CallForBool("PlayPreFrame", Json::Value());
}

bool CPlayback::PlaySetVolume(long volume) {
    Json::Value params(Json::objectValue);
    params["volume"] = static_cast<Json::Int>(volume);
    return CallForBool("SetVolume", params);
}

}  // namespace Tilebridge
