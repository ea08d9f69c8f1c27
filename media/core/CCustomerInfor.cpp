#include "media/core/CCustomerInfor.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "framework/MethodRegistry.h"
#include "interfaces/ICustomerInfoSet.h"
#include "media/core/FileNameMaker.h"
#include "media/core/NamedDevice.h"
#include "media/core/TextHelpers.h"
#include "media/core/WholeFileThroughHost.h"
#include "media/core/utils/CCodeConverter.h"
#include "platform/FileNameParts.h"
#include "platform/FileUtf8.h"
#include "platform/PathLock.h"
#include "platform/Shell.h"
#include "platform/process/Adapters.h"

namespace Avcore {

namespace {

constexpr const char* kStoragePathKeys[8] = {
    "", "LiveSnapshot", "LiveRecord", "PlaybackSnapshot", "PlaybackRecord", "VideoClips", "HeatMap", "pic"};

bool Empty(const char* text) {
    return text == nullptr || text[0] == '\0';
}

bool Within(const char* text, std::size_t limit) {
    return text != nullptr && std::strlen(text) <= limit;
}

bool IsInteger(const Json::Value& value) {
    return value.isInt() || value.isUInt() || value.isInt64() || value.isUInt64();
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsPictureFile(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    std::string extension(platform::BareExtensionOf(path));
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* picture : {"jpg", "jpeg", "bmp", "png", "gif", "tif", "tiff"}) {
        if (extension == picture) {
            return true;
        }
    }
    return false;
}

}  // namespace

CCustomerInfor::CCustomerInfor(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CCustomerInfor::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CCustomerInfor::OnImplComLoaded));
    RegisterSignals();
    RegisterMethods();
}

CCustomerInfor::~CCustomerInfor() {
    alive_->store(false);
    bindings_.Release();
}

void CCustomerInfor::RegisterSignals() {
    bindings_.RegisterSignal("ProductTypePublishingSignal", &productTypePublishing_);
    bindings_.RegisterSignal("ProductModlePublishingSignal", &productModelPublishing_);
    bindings_.RegisterSignal("ProductFieldPublishingSignal", &productFieldPublishing_);
    bindings_.RegisterSignal("OEMInfoPublishingSignal", &oemInfoPublishing_);
    bindings_.RegisterSignal("DeviceInfoChangedSignal", &deviceInfoChanged_);
    bindings_.RegisterSignal("WebTypeSignal", &webTypeSignal_);
}

void CCustomerInfor::RegisterMethods() {
    using Foundation::MakeComMethod;
    using C = CCustomerInfor;
    auto add = [this](const char* name, int level, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, level, method);
    };
    // Page method "GetUserDirectory": the user's home folder, as text.
    add("GetUserDirectory", 0, MakeComMethod(this, &C::GetUserDirectory));
    // Page method "SetProductType": the device product type the components adapt to (tool bars, features);
    // true.
    add("SetProductType", 4, MakeComMethod(this, &C::SetProductType, "type"));
    // Page method "SetProductModel": the device model the components adapt to; true. Set it before
    // "NoticeInitializedSignal" (and call that again after a change): the components that choose by the
    // model, such as "BeginAutoCalibration" (the master-slave library on "QX7R", the point-matching program
    // on any other), choose then.
    add("SetProductModel", 4, MakeComMethod(this, &C::SetProductModel, "model"));
    // Page method "SetOEM": the maker name shown and used in file names; true.
    add("SetOEM", 4, MakeComMethod(this, &C::SetOEM, "oem"));
    // Page method "SetNetProtocolType": the page protocol in use ("Protocol2" for this page); true.
    add("SetNetProtocolType", 4, MakeComMethod(this, &C::SetNetProtocolType, "protocol"));
    // Page method "SetProductField": the product field ("Camera", "ZORA", ...) that selects behaviour of
    // plate files and tools; true.
    add("SetProductField", 0, MakeComMethod(this, &C::SetProductField, "field"));
    // Page method "SetStoragePath": the folder of a storage key ("LiveSnapshot", "PlaybackRecord",
    // "VideoClips", ...), where the system writes its pictures and records; true when taken, false (nothing
    // kept) for a folder outside the page folders. It does not widen the folders a page may read or write
    // itself, and each file made in it is checked again.
    add("SetStoragePath", 0, MakeComMethod(this, &C::PageSetStoragePath, "pathKey", "path"));
    // Page method "SetStoragePath" (type, path): the same by the key's index: 1 "LiveSnapshot", 2
    // "LiveRecord", 3 "PlaybackSnapshot", 4 "PlaybackRecord", 5 "VideoClips", 6 "HeatMap", 7 "pic"; false
    // from 8 on.
    add("SetStoragePath", 0, MakeComMethod(this, &C::SetStoragePathByIndex, "type", "path"));
    // Page method "GetStoragePath": the folder of the storage key pathKey; "" when none was set.
    add("GetStoragePath", 0, MakeComMethod(this, &C::GetStoragePath, "pathKey"));
    // Page method "GetStoragePath" (type): the same by the key's index, numbered as SetStoragePath numbers
    // them; "" outside 0 to 7.
    add("GetStoragePath", 0, MakeComMethod(this, &C::GetStoragePathByIndex, "type"));
    // Page method "ChooseFrame": the frame number chosen for the selected window, kept for the components
    // that ask; true.
    add("ChooseFrame", 0, MakeComMethod(this, &C::ChooseFrame, "frame"));
    // Page method "SelectDirectory": opens the folder dialog; the choice comes as the dialog's events; false
    // when no dialog can open.
    add("SelectDirectory", 0, MakeComMethod(this, &C::SelectDirectory));
    // Page method "SelectDirectory" (type): the same for the kind of folder type names.
    add("SelectDirectory", 0, MakeComMethod(this, &C::SelectDirectoryOf, "type"));
    // Page method "SelectOpenFile": opens the open-file dialog with filter; the choice comes as the dialog's
    // events; false when none can open.
    add("SelectOpenFile", 0, MakeComMethod(this, &C::SelectOpenFile, "filter"));
    // Page method "SelectOneReadableFile": opens the open-file dialog for files of accepts and extension; the
    // choice comes as the dialog's events.
    add("SelectOneReadableFile", 0, MakeComMethod(this, &C::SelectOneReadableFile, "accepts", "extension"));
    // Page method "SelectSaveFile": opens the save-file dialog with filter and defaultName; the choice comes
    // as the dialog's events.
    add("SelectSaveFile", 0, MakeComMethod(this, &C::SelectSaveFile, "filter", "defaultName"));
    // Page method "SelectOneWritableFile": opens the save-file dialog offering suggestedName for accepts and
    // extension; the choice comes as the dialog's events.
    add("SelectOneWritableFile", 0,
        MakeComMethod(this, &C::SelectOneWritableFile, "suggestedName", "accepts", "extension"));
    // Page method "WriteFile": writes data into fileName (mode as for fopen: "w", "a", ...) inside a folder a
    // page may use; answered later, once written: the bytes written, 0 on failure or for a path outside those
    // folders.
    add("WriteFile", Foundation::kIdInParamsLevel,
        MakeComMethod(this, &C::WriteFileLater, "fileName", "data", "mode", "id"));
    // Page method "WriteFile" (fileName, data, mode): the same for a caller that waits (the page host, the
    // older interface).
    add("WriteFile", 0, MakeComMethod(this, &C::WriteFile, "fileName", "data", "mode"));
    // Page method "ReadFile": the text of fileName as UTF-8 (older code pages converted); answered later,
    // once read: "" when it lies outside the folders a page may use or cannot be read.
    add("ReadFile", Foundation::kIdInParamsLevel, MakeComMethod(this, &C::ReadFileLater, "fileName", "id"));
    // Page method "ReadFile" (fileName): the same for a caller that waits (the page host, the older
    // interface).
    add("ReadFile", 0, MakeComMethod(this, &C::ReadFile, "fileName"));
    // Page method "GetFileEncoding": "UTF-8" or "GB2312" for the text in fileName; "" when neither,
    // unreadable or outside the folders a page may use.
    add("GetFileEncoding", 0, MakeComMethod(this, &C::GetFileEncoding, "fileName"));
    // Page method "SetAuthorityInfo": the access rights (a JSON list) of the last login; false for text that
    // is not JSON or when nobody is logged in.
    add("SetAuthorityInfo", 0, MakeComMethod(this, &C::SetAuthorityInfo, "info"));
    // Page method "SetAuthorityInfo" (deviceID, info): the same for the device deviceID instead of the last
    // login.
    add("SetAuthorityInfo", 0, MakeComMethod(this, &C::SetAuthorityInfoOf, "deviceID", "info"));
    // Page method "SetChannelAttribute": the attribute number of a channel of the last login, kept for the
    // components that ask; true.
    add("SetChannelAttribute", 0, MakeComMethod(this, &C::PageSetChannelAttribute, "channel", "attribute"));
    // Page method "SetCustomerInfo": the customer settings (secure stream, HTTPS port, analysis classes) from
    // a JSON text; false when it is not JSON.
    add("SetCustomerInfo", 0, MakeComMethod(this, &C::SetCustomerInfo, "info"));
    // Page method "SetDeviceConfig": the HTTPS and RTSP-over-TLS settings of the device deviceID (0: the last
    // login) from a JSON text; false when it is not JSON or the device is not logged in. They hold for that
    // device until the next "SetCustomerInfo".
    add("SetDeviceConfig", 0, MakeComMethod(this, &C::SetDeviceConfig, "deviceID", "config"));
    // Page method "SetKmsEncryped": whether the device's streams are key-managed encrypted; true.
    add("SetKmsEncryped", 0, MakeComMethod(this, &C::SetKmsEncryped, "bKmsEncryped"));
    // Page method "SetDeviceInfo": the device's audio channels and tunnel settings from a JSON text; false
    // when it is not JSON.
    add("SetDeviceInfo", 0, MakeComMethod(this, &C::SetDeviceInfo, "info"));
    // Page method "SetWebType": the page generation ("gen4.0" adds the older methods); once only: false when
    // already set.
    add("SetWebType", 0, MakeComMethod(this, &C::SetWebType, "info"));
    // Page method "OpenProcess": opens an existing picture (the viewer's parameter) or folder inside the page
    // folders with the desktop's program; no other program runs; false otherwise. A local paths
    // (szProcessName and szParam) must lie inside a page folder or come from the file dialog.
    add("OpenProcess", 0, MakeComMethod(this, &C::OpenProcess, "szProcessName", "szParam"));
    // Page method "SetRtspType": the RTSP type and salt of the device's streams; true.
    add("SetRtspType", 0, MakeComMethod(this, &C::SetRtspType, "rtspType", "salt"));
    // Page method "RemoveFile": deletes fileName; true, also when there was nothing to delete; false for a
    // path outside the folders a page may use (nothing is deleted).
    add("RemoveFile", 0, MakeComMethod(this, &C::RemoveFile, "fileName"));
    // Page method "OpenFolder": opens an existing folder in the desktop's file manager; false when it is not
    // a folder or lies outside the page folders.
    add("OpenFolder", 0, MakeComMethod(this, &C::OpenFolder, "directory"));
    // Page method "WritePlateLibFile": writes a plate list into fileName (UTF-8 with a byte-order mark, or
    // ANSI when encode is "ANSI"); the bytes written, 0 (-1 for cameras) on failure or for a path outside the
    // folders a page may use.
    add("WritePlateLibFile", 0,
        MakeComMethod(this, &C::WritePlateLibFile, "fileName", "data", "mode", "encode"));
    // Page method "GetClientNetAdapterInfo": this computer's Ethernet address and MAC, as {"Adapter": {"IP",
    // "MAC"}}.
    add("GetClientNetAdapterInfo", 0, MakeComMethod(this, &C::GetClientNetAdapterInfo));
}

void CCustomerInfor::OnImplComLoaded() {
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    nodeManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    fileSystem_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
    playerManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

void CCustomerInfor::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    if (!set) {
        return;
    }
    using C = CCustomerInfor;
    set->GetProductType.bind(this, &C::GetProductType);
    set->GetProductModel.bind(this, &C::GetProductModel);
    set->GetOEM.bind(this, &C::GetOEM);
    set->GetWebType.bind(this, &C::GetWebType);
    set->SetNetProtocolType.bind(this, &C::SetNetProtocolType);
    set->GetNetProtocolType.bind(this, &C::GetNetProtocolType);
    set->GetStoragePathKey = fastdelegate::FastDelegate1<int, const char*>(&C::GetStoragePathKey);
    set->GetStoragePath.bind(this, &C::GetStoragePath);
    set->SetStoragePath.bind(this, &C::SetStoragePath);
    set->HasDeviceAuthority.bind(this, &C::HasDeviceAuthority);
    set->MakeFileName.bind(this, &C::MakeFileName);
    set->MakeChannelFileName.bind(this, &C::MakeChannelFileName);
    set->HasStoragePath.bind(this, &C::HasStoragePath);
    set->SetHandleValue.bind(this, &C::SetHandleValue);
    set->GetHandleValue.bind(this, &C::GetHandleValue);
    set->SetChosenFrame.bind(this, &C::SetChosenFrame);
    set->SetChannelAttribute.bind(this, &C::SetChannelAttributeOf);
    set->GetChannelAttribute.bind(this, &C::GetChannelAttribute);
    set->HasChannelAttributes.bind(this, &C::HasChannelAttributes);
    set->GetCustomerInfo.bind(this, &C::GetCustomerInfo);
    set->GetDeviceSecureStream.bind(this, &C::GetDeviceSecureStream);
    set->IsSecureStream.bind(this, &C::IsSecureStream);
    set->GetSecurePort.bind(this, &C::GetSecurePort);
    set->HasIvsClass.bind(this, &C::HasIvsClass);
    set->GetUserDirectory.bind(this, &C::GetUserDirectory);
    set->IsKmsEncrypted.bind(this, &C::IsKmsEncrypted);
    set->GetAudioChannelCount.bind(this, &C::GetAudioChannelCount);
    set->GetRtspType.bind(this, &C::GetRtspType);
    set->GetRtspSalt.bind(this, &C::GetRtspSalt);
    set->GetHttpsEnable.bind(this, &C::GetHttpsEnable);
    set->GetTunnelEnable.bind(this, &C::GetTunnelEnable);
    set->GetLocalAdapterAddress.bind(this, &C::GetLocalAdapterAddress);
    set->GetTlsType.bind(this, &C::GetTlsType);
    set->GetProductField.bind(this, &C::GetProductField);
}

// Product facts.

bool CCustomerInfor::SetProductType(const char* type) {
    productType_ = type == nullptr ? "" : type;
    productChanged_.Emit();
    return true;
}

bool CCustomerInfor::SetProductModel(const char* model) {
    productModel_ = model == nullptr ? "" : model;
    productChanged_.Emit();
    return true;
}

bool CCustomerInfor::SetOEM(const char* oem) {
    oem_ = oem == nullptr ? "" : oem;
    productChanged_.Emit();
    return true;
}

bool CCustomerInfor::SetNetProtocolType(const char* protocol) {
    netProtocol_ = protocol == nullptr ? "" : protocol;
    return true;
}

bool CCustomerInfor::SetProductField(const char* field) {
    productField_ = field == nullptr ? "" : field;
    productFieldPublishing_.Emit(productField_.c_str());
    return true;
}

bool CCustomerInfor::SetWebType(const char* info) {
    if (!webType_.empty()) {
        return false;
    }
    webType_ = info == nullptr ? "" : info;
    webTypeSignal_.Emit();
    return true;
}

bool CCustomerInfor::SetKmsEncryped(bool encrypted) {
    kmsEncrypted_ = encrypted;
    return true;
}

bool CCustomerInfor::SetRtspType(const char* rtspType, const char* salt) {
    rtspType_ = rtspType == nullptr ? "" : rtspType;
    rtspSalt_ = salt == nullptr ? "" : salt;
    return true;
}

// Storage paths.

const char* CCustomerInfor::GetStoragePathKey(int index) {
    return index >= 0 && index < 8 ? kStoragePathKeys[index] : "";
}

bool CCustomerInfor::SetStoragePath(const char* pathKey, const char* path) {
    if (Empty(pathKey) || Empty(path)) {
        return false;
    }
    storagePaths_[pathKey] = path;
    return true;
}

bool CCustomerInfor::PageSetStoragePath(const char* pathKey, const Foundation::StorageFolder& path) {
    if (!path) {
        return false;
    }
    return SetStoragePath(pathKey, path.c_str());
}

bool CCustomerInfor::SetStoragePathByIndex(unsigned int type, const Foundation::StorageFolder& path) {
    if (type >= 8) {
        return false;
    }
    return PageSetStoragePath(kStoragePathKeys[type], path);
}

const char* CCustomerInfor::GetStoragePath(const char* pathKey) {
    if (Empty(pathKey)) {
        return "";
    }
    auto found = storagePaths_.find(pathKey);
    return found == storagePaths_.end() ? "" : found->second.c_str();
}

const char* CCustomerInfor::GetStoragePathByIndex(int type) {
    return type >= 0 && type < 8 ? GetStoragePath(kStoragePathKeys[type]) : "";
}

bool CCustomerInfor::HasStoragePath(const char* pathKey) {
    return pathKey != nullptr && storagePaths_.count(pathKey) != 0;
}

// Rights, attributes and per-window values.

int CCustomerInfor::LatestLoginID() {
    return !deviceManager_ || deviceManager_->GetLastLoginResult.empty()
               ? 0
               : deviceManager_->GetLastLoginResult();
}

bool CCustomerInfor::SetAuthorityInfo(const char* info) {
    if (!Within(info, kMaxText)) {
        return false;
    }
    Json::Value parsed;
    if (!Foundation::ParseJson(info, parsed)) {
        return false;
    }
    const int deviceID = LatestLoginID();
    if (deviceID == 0) {
        return false;
    }
    authorityLists_[deviceID] = parsed;
    return true;
}

bool CCustomerInfor::SetAuthorityInfoOf(int deviceID, const char* info) {
    if (!Within(info, kMaxText)) {
        return false;
    }
    Json::Value parsed;
    if (!Foundation::ParseJson(info, parsed)) {
        return false;
    }
    authorityLists_[deviceID] = parsed;
    return true;
}

bool CCustomerInfor::HasDeviceAuthority(int deviceID, const char* right) {
    if (deviceManager_ && !deviceManager_->HasDeviceRight.empty() &&
        deviceManager_->HasDeviceRight(deviceID, right)) {
        return true;
    }
    auto found = authorityLists_.find(deviceID);
    if (found == authorityLists_.end() || found->second.isNull() || right == nullptr) {
        return true;
    }
    if (!found->second.isArray()) {
        return false;
    }
    for (const Json::Value& element : found->second) {
        if (element.isString() && element.asString() == right) {
            return true;
        }
    }
    return false;
}

bool CCustomerInfor::HasIvsClass(const char* className) {
    if (className == nullptr) {
        return false;
    }
    if (ivsClasses_.isArray()) {
        for (const Json::Value& element : ivsClasses_) {
            if (element.isString() && element.asString() == className) {
                return true;
            }
        }
        return false;
    }
    return ivsClasses_.isString() && ivsClasses_.asString() == className;
}

bool CCustomerInfor::SetChannelAttributeOf(int deviceID, int channel, int attribute) {
    channelAttributes_.emplace(std::make_pair(channel, deviceID), attribute);  // the first one stays
    return true;
}

bool CCustomerInfor::PageSetChannelAttribute(int channel, int attribute) {
    return SetChannelAttributeOf(LatestLoginID(), channel, attribute);
}

int CCustomerInfor::GetChannelAttribute(int deviceID, int channel) {
    auto found = channelAttributes_.find({channel, deviceID});
    return found == channelAttributes_.end() ? 1 : found->second;
}

bool CCustomerInfor::SetHandleValue(int key, const int& value) {
    handleValues_[key] = value;
    return true;
}

int CCustomerInfor::GetHandleValue(int key) {
    auto found = handleValues_.find(key);
    return found == handleValues_.end() ? 1 : found->second;
}

bool CCustomerInfor::SetChosenFrame(int windowIndex, int frame) {
    chosenFrames_[windowIndex] = frame;
    return true;
}

bool CCustomerInfor::ChooseFrame(int frame) {
    const int index =
        !nodeManager_ || nodeManager_->GetSelectedWindowId.empty() ? 0 : nodeManager_->GetSelectedWindowId();
    return SetChosenFrame(index, frame);
}

// Customer and device settings.

bool CCustomerInfor::SetCustomerInfo(const char* info) {
    customerInfo_ = info == nullptr ? "" : info;
    // The page's settings are its latest word for every device.
    pageStream_ = SecureStream{};
    deviceStreams_.clear();
    if (customerInfo_.empty()) {
        return true;
    }
    Json::Value root;
    if (!Foundation::ParseJson(customerInfo_, root)) {
        return false;
    }
    if (!root.isObject() || !root["info"].isObject()) {
        return true;
    }
    const Json::Value& details = root["info"];
    const Json::Value& encrypted = details["StreamEncrypted"];
    if (encrypted.isBool() && encrypted.asBool() && details.isMember("rtspPort")) {
        pageStream_.on = true;
        pageStream_.port = IsInteger(details["rtspPort"]) ? details["rtspPort"].asInt() : 80;
    }
    const Json::Value& https = details["httpsEnable"];
    const Json::Value& httpsPort = details["httpsPort"];
    if (https.isBool() && IsInteger(httpsPort)) {
        pageStream_.on = https.asBool();
        pageStream_.port = httpsPort.asInt();
        httpsEnable_ = https.asBool();
    }
    if (details["ivs"].isObject() && details["ivs"].isMember("Class")) {
        ivsClasses_ = details["ivs"]["Class"];
    }
    return true;
}

bool CCustomerInfor::SetDeviceConfig(int deviceID, const char* config) {
    const int device = NamedOrLatestDevice(deviceManager_.get(), deviceID);
    if (device == 0) {
        return false;
    }
    SecureStream& stream = deviceStreams_[device];
    stream = SecureStream{};
    if (Empty(config)) {
        return true;
    }
    Json::Value root;
    if (!Foundation::ParseJson(config, root)) {
        return false;
    }
    bool httpsOn = false;
    int httpsPort = 443;
    int rtspPort = 554;
    bool rtspOverTls = false;
    bool rtspApplied = false;
    if (root.isObject()) {
        const Json::Value& https = root["https"];
        if (https.isObject() && https.isMember("enable") && https.isMember("port")) {
            httpsOn = https["enable"].isBool() && https["enable"].asBool();
            if (IsInteger(https["port"])) {
                httpsPort = https["port"].asInt();
            }
            httpsEnable_ = httpsOn;
        }
        const Json::Value& tls = root["rtspOverTls"];
        if (tls.isObject() && tls.isMember("enable") && tls.isMember("port")) {
            rtspOverTls = tls["enable"].isBool() && tls["enable"].asBool();
            if (IsInteger(tls["port"])) {
                rtspPort = tls["port"].asInt();
            }
            rtspApplied = true;
        }
    }
    stream.on = rtspApplied ? rtspOverTls : httpsOn;
    stream.port = httpsOn ? httpsPort : rtspPort;
    return true;
}

bool CCustomerInfor::GetDeviceSecureStream(int deviceID, int* port) {
    const int device = deviceID == 0 ? LatestLoginID() : deviceID;
    const auto own = deviceStreams_.find(device);
    const SecureStream& stream = own != deviceStreams_.end() ? own->second : pageStream_;
    if (port != nullptr) {
        *port = stream.port;
    }
    return stream.on;
}

bool CCustomerInfor::IsSecureStream() {
    return GetDeviceSecureStream(0, nullptr);
}

int CCustomerInfor::GetSecurePort() {
    int port = 80;
    GetDeviceSecureStream(0, &port);
    return port;
}

bool CCustomerInfor::SetDeviceInfo(const char* info) {
    if (Empty(info)) {
        return true;
    }
    Json::Value root;
    if (!Foundation::ParseJson(info, root)) {
        return false;
    }
    if (!root.isObject()) {
        return true;
    }
    if (root["info"].isObject() && root["info"]["audios"].isIntegral()) {
        audioChannels_ = root["info"]["audios"].asInt();
        deviceInfoChanged_.Emit();
    }
    if (root.isMember("Tunnel")) {
        const Json::Value& tunnel = root["Tunnel"];
        const bool object = tunnel.isObject();
        if (object && tunnel["Enable"].isBool()) {
            tunnelEnable_ = tunnel["Enable"].asBool();
        }
        tlsType_ = object && tunnel["TlsType"].isIntegral() ? tunnel["TlsType"].asInt() : 3;
    }
    return true;
}

// File names.

std::string CCustomerInfor::DeviceText(int deviceID) {
    if (!deviceManager_ || deviceManager_->GetDeviceAddress.empty()) {
        return "";
    }
    return DeviceTextForFileName(deviceManager_->GetDeviceAddress(deviceID));
}

std::string CCustomerInfor::MakeFileName(int deviceID, int /*channel*/, const FileNameTime* time,
                                         const char* extension) {
    return PlainFileName(DeviceText(deviceID), time, extension);
}

std::string CCustomerInfor::MakeChannelFileName(int deviceID, int playerKey, const FileNameTime* time,
                                                const char* extension) {
    const int channel = (!playerManager_ || playerManager_->GetPlayChannel.empty()
                             ? 0
                             : playerManager_->GetPlayChannel(playerKey)) +
                        1;
    if (productField_ == "Camera") {
        return ChannelFileName(DeviceText(deviceID), channel, time, extension);
    }
    if (productField_ == "ZORA") {
        const int streamType = !playerManager_ || playerManager_->GetPlayStreamType.empty()
                                   ? 0
                                   : playerManager_->GetPlayStreamType(playerKey);
        return ZoraFileName(channel, streamType, time, extension);
    }
    return MakeFileName(deviceID, playerKey, time, extension);
}

// Files through the host's file service.

bool CCustomerInfor::WriteAccepted(const Foundation::WritePath& path, const char* data,
                                   const char* mode) const {
    return path && Within(path.c_str(), kMaxFileName) && Within(data, kMaxText) && Within(mode, kMaxText) &&
           fileSystem_ && !fileSystem_->OpenFile.empty() && !fileSystem_->WriteFile.empty() &&
           !fileSystem_->CloseFile.empty();
}

int CCustomerInfor::WriteText(const FileSet& files, const std::string& fileName, const std::string& data,
                              const std::string& mode) {
    platform::PathLock lock(fileName);
    const int length = static_cast<int>(data.size());
    const int written = WriteWholeThroughHost(*files, fileName, mode.c_str(), [&](FILE* file) {
        const int done = length == 0 ? 0 : files->WriteFile(file, data.data(), 1, length);
        return done == length ? done : -1;
    });
    return written < 0 ? 0 : written;
}

int CCustomerInfor::WriteFile(const Foundation::WritePath& path, const char* data, const char* mode) {
    return WriteAccepted(path, data, mode) ? WriteText(fileSystem_, path.Path(), data, mode) : 0;
}

void CCustomerInfor::WriteFileLater(const Foundation::WritePath& path, const char* data, const char* mode,
                                    int id) {
    if (!WriteAccepted(path, data, mode)) {
        Foundation::SendLaterAnswer(&context_, id, 0);
        return;
    }
    auto run = [files = fileSystem_, fileName = path.Path(), text = std::string(data),
                open = std::string(mode)] { return WriteText(files, fileName, text, open); };
    auto done = [this, id](int written) { Foundation::SendLaterAnswer(&context_, id, written); };
    if (!PostPageWork(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, 0);
    }
}

int CCustomerInfor::WritePlateLibFile(const Foundation::WritePath& path, const char* data, const char* mode,
                                      const char* encode) {
    const char* fileName = path.c_str();
    if (!Within(fileName, kMaxFileName) || !Within(data, kMaxText) || !Within(mode, kMaxText)) {
        return 0;
    }
    const int noFile = productField_ == "Camera" || productField_ == "ZORA" ? -1 : 0;
    if (!path || !fileSystem_ || fileSystem_->OpenFile.empty() || fileSystem_->WriteFile.empty() ||
        fileSystem_->CloseFile.empty()) {
        return noFile;
    }
    const bool ansi = encode != nullptr && std::strcmp(encode, "ANSI") == 0;
    std::string text = data;
    if (ansi) {
        CCodeConverter converter;
        const char* converted = converter.Utf8ToAnsi(data);
        text = converted == nullptr ? "" : converted;
    }
    const int written = WriteWholeThroughHost(*fileSystem_, fileName, mode, [&](FILE* file) {
        if (!ansi && (fileSystem_->GetFileSize.empty() || fileSystem_->GetFileSize(file) == 0)) {
            static const unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
            if (fileSystem_->WriteFile(file, kByteOrderMark, 3, 1) != 1) {
                return -1;
            }
        }
        const int length = static_cast<int>(text.size());
        const int done = fileSystem_->WriteFile(file, text.data(), 1, length);
        return done == length ? done : -1;
    });
    return written < 0 ? noFile : written;
}

bool CCustomerInfor::ReadWholeFile(const Foundation::ReadPath& path, std::string& content) {
    if (!path || !Within(path.c_str(), kMaxFileName) || !fileSystem_) {
        return false;
    }
    return ReadBytes(*fileSystem_, path.Path(), content);
}

bool CCustomerInfor::ReadBytes(Partsdeck::ILocalFileSystemSet& files, const std::string& fileName,
                               std::string& content) {
    if (files.OpenFile.empty() || files.CloseFile.empty()) {
        return false;
    }
    platform::PathLock lock(fileName);
    FILE* file = files.OpenFile("", "", fileName.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    const long size = files.GetFileSize.empty() ? 0 : files.GetFileSize(file);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 0) + 1, 0);
    int read = 0;
    if (size > 0 && !files.ReadAt.empty()) {
        read = files.ReadAt(file, 0, buffer.data(), static_cast<int>(size));
    }
    files.CloseFile(file);
    content.assign(buffer.data(), read > 0 ? static_cast<std::size_t>(read) : 0);
    return true;
}

std::string CCustomerInfor::ReadText(const FileSet& files, const std::string& fileName) {
    std::string content;
    if (!ReadBytes(*files, fileName, content)) {
        return std::string();
    }
    if (IsValidUtf8(content.c_str())) {
        return content;
    }
    CCodeConverter converter;
    const char* utf8 = converter.AnsiToUtf8(content.c_str());
    return utf8 == nullptr ? std::string() : std::string(utf8);
}

const char* CCustomerInfor::ReadFile(const Foundation::ReadPath& fileName) {
    if (!fileName || !Within(fileName.c_str(), kMaxFileName) || !fileSystem_) {
        return "";
    }
    readFileText_ = ReadText(fileSystem_, fileName.Path());
    return readFileText_.c_str();
}

void CCustomerInfor::ReadFileLater(const Foundation::ReadPath& fileName, int id) {
    if (!fileName || !Within(fileName.c_str(), kMaxFileName) || !fileSystem_) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
        return;
    }
    auto run = [files = fileSystem_, name = fileName.Path(), id] {
        return Foundation::WriteMethodReply(id, ReadText(files, name));
    };
    auto done = [this](std::string reply) { Foundation::SendLaterAnswerText(&context_, reply); };
    if (!PostPageWork(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
    }
}

const char* CCustomerInfor::GetFileEncoding(const Foundation::ReadPath& fileName) {
    fileEncodingText_.clear();
    std::string content;
    if (!ReadWholeFile(fileName, content)) {
        return fileEncodingText_.c_str();
    }
    if (IsValidUtf8(content.c_str())) {
        fileEncodingText_ = "UTF-8";
    } else if (IsValidCodePage936(content.data(), content.size())) {
        fileEncodingText_ = "GB2312";
    }
    return fileEncodingText_.c_str();
}

// True whatever the deletion gave, as pages expect, except for a file outside the folders a page may use.
bool CCustomerInfor::RemoveFile(const Foundation::RemovePath& fileName) {
    if (!fileName) {
        return false;
    }
    DeleteFileUtf8(fileName.c_str());
    return true;
}

// Dialogs: the choice arrives later as a host page event.

bool CCustomerInfor::SelectDirectory() {
    return SelectDirectoryOf("");
}

bool CCustomerInfor::SelectDirectoryOf(const char* type) {
    if (!fileSystem_ || fileSystem_->RequestFolderDialog.empty()) {
        return false;
    }
    return fileSystem_->RequestFolderDialog(type == nullptr ? "" : type);
}

bool CCustomerInfor::SelectOpenFile(const char* filter) {
    if (!Within(filter, kMaxFileName) || !fileSystem_ || fileSystem_->RequestOpenFileDialog.empty()) {
        return false;
    }
    return fileSystem_->RequestOpenFileDialog(filter, "");
}

bool CCustomerInfor::SelectOneReadableFile(const char* accepts, const char* extension) {
    if (!Within(accepts, kMaxFileName) || !Within(extension, kMaxFileName) || !fileSystem_ ||
        fileSystem_->RequestOpenFileDialog.empty()) {
        return false;
    }
    return fileSystem_->RequestOpenFileDialog(accepts, extension);
}

bool CCustomerInfor::SelectSaveFile(const char* filter, const char* defaultName) {
    if (!Within(filter, kMaxFileName) || !Within(defaultName, kMaxFileName) || !fileSystem_ ||
        fileSystem_->RequestSaveFileDialog.empty()) {
        return false;
    }
    return fileSystem_->RequestSaveFileDialog(defaultName, filter, "");
}

bool CCustomerInfor::SelectOneWritableFile(const char* suggestedName, const char* accepts,
                                           const char* extension) {
    if (!Within(suggestedName, kMaxFileName) || !Within(accepts, kMaxFileName) ||
        !Within(extension, kMaxFileName) || !fileSystem_ || fileSystem_->RequestSaveFileDialog.empty()) {
        return false;
    }
    return fileSystem_->RequestSaveFileDialog(suggestedName, accepts, extension);
}

// Programs and folders. Only an existing picture or folder is opened; no program named by the page
// runs and no page text becomes a command line.

bool CCustomerInfor::OpenProcess(const char* processName, const char* param) {
    if (processName == nullptr) {
        return false;
    }
    // The system picture viewer: the parameter is the picture to show.
    const Foundation::LocalPath checked = Foundation::CheckLocalPath(
        std::strcmp(processName, "rundll32.exe") == 0 ? param : processName, Foundation::PathUse::Open);
    const std::string& target = checked.Path();
    if (!checked || (!IsPictureFile(target) && !IsDirectory(target))) {
        return false;
    }
    return platform::Shell::execute("open", target);
}

bool CCustomerInfor::OpenFolder(const Foundation::OpenPath& directory) {
    if (!directory || !IsDirectory(directory.Path())) {
        return false;
    }
    return platform::Shell::execute("open", directory.Path());
}

const char* CCustomerInfor::GetUserDirectory() {
    const char* profile = std::getenv("USERPROFILE");
    if (profile == nullptr) {
        profile = std::getenv("HOME");
    }
    userDirectory_ = profile == nullptr ? "" : profile;
    return userDirectory_.c_str();
}

// The local adapter: the last qualifying Ethernet adapter of the system's list.

bool CCustomerInfor::GetLocalAdapterAddress(char* mac, char* address) {
    for (const platform::AdapterInfo& adapter : platform::Adapters::list()) {
        const bool qualifies = adapter.type == platform::Adapters::kEthernet &&
                               adapter.hardwareAddress.size() == 6 &&
                               adapter.description.find("Npcap") == std::string::npos &&
                               adapter.description.find("Loopback") == std::string::npos &&
                               adapter.ipAddress.find("0.0.0.0") == std::string::npos;
        if (!qualifies) {
            continue;
        }
        if (mac != nullptr) {
            std::memset(mac, 0, 18);
            const auto& a = adapter.hardwareAddress;
            std::snprintf(mac, 18, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        }
        if (address != nullptr) {
            std::memset(address, 0, 16);
            std::snprintf(address, 16, "%s", adapter.ipAddress.c_str());
        }
    }
    return true;
}

const char* CCustomerInfor::GetClientNetAdapterInfo() {
    char mac[18] = {};
    char address[16] = {};
    GetLocalAdapterAddress(mac, address);
    Json::Value root;
    root["Adapter"]["IP"] = address;
    root["Adapter"]["MAC"] = mac;
    adapterInfoText_ = Foundation::WriteStyledJson(root);
    return adapterInfoText_.c_str();
}

}  // namespace Avcore
