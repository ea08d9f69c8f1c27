/*
 * Gathers settings as texts, flags and JSON values, and publishes some changes through signals.
 * Setters fill the maps and strings below and getters read them back, keyed by device ID, channel,
 * window index or path key where one value is not enough. File access goes through a shared file
 * service: a caller can wait for the result, or pass an id and let the page's worker do the job.
 * The functions that do the file work are static, so they cannot reach the unlocked members from
 * the worker's thread.
 */
#pragma once
// The facts the page tells the component about the current use (product, protocol name, storage
// folders, rights, channel attributes, device security settings) and a small file service for the
// page. Provides ICustomerInfoSet. Component thread only; returned texts stay valid until the next
// call of the same method.
#include <json/json.h>

#include <map>
#include <string>
#include <utility>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/FileNameTime.h"
#include "media/core/CPageWorker.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"

namespace Avcore {

class CCustomerInfor {
  public:
    static constexpr std::size_t kMaxFileName = 260;
    static constexpr std::size_t kMaxText = 1048576;

    explicit CCustomerInfor(const ComponentContext* context);
    // bindings_ is initialised from this object's own context_, so a memberwise copy would pair a
    // new context_ with bindings made from another object's.
    CCustomerInfor(const CCustomerInfor&) = delete;
    CCustomerInfor& operator=(const CCustomerInfor&) = delete;
    ~CCustomerInfor();

    // Product facts.
    bool SetProductType(const char* type);
    bool SetProductModel(const char* model);
    bool SetOEM(const char* oem);
    bool SetNetProtocolType(const char* protocol);
    bool SetProductField(const char* field);
    bool SetWebType(const char* info);
    bool SetKmsEncryped(bool encrypted);
    bool SetRtspType(const char* rtspType, const char* salt);
    // The pointer leads into the member itself, so assigning productType_ can leave it dangling;
    // copy the text before calling a setter. An unset value reads as an empty text, not null. The
    // other getters that return c_str() behave alike.
    const char* GetProductType() { return productType_.c_str(); }
    const char* GetProductModel() { return productModel_.c_str(); }
    const char* GetOEM() { return oem_.c_str(); }
    const char* GetWebType() { return webType_.c_str(); }
    const char* GetNetProtocolType() { return netProtocol_.c_str(); }
    const char* GetProductField() { return productField_.c_str(); }

    // Storage paths.
    static const char* GetStoragePathKey(int index);
    bool SetStoragePath(const char* pathKey, const char* path);
    bool PageSetStoragePath(const char* pathKey, const Foundation::StorageFolder& path);
    // The index is unsigned here but signed in GetStoragePathByIndex. A caller's -1 arrives as
    // 4294967295 with a 32-bit int, so an upper bound check is enough here, while the getter has
    // to consider negative values too.
    bool SetStoragePathByIndex(unsigned int type, const Foundation::StorageFolder& path);
    const char* GetStoragePath(const char* pathKey);
    const char* GetStoragePathByIndex(int type);
    bool HasStoragePath(const char* pathKey);

    // Rights, attributes and per-window values.
    bool SetAuthorityInfo(const char* info);
    bool SetAuthorityInfoOf(int deviceID, const char* info);
    bool HasDeviceAuthority(int deviceID, const char* right);
    bool HasIvsClass(const char* className);
    bool SetChannelAttributeOf(int deviceID, int channel, int attribute);
    bool PageSetChannelAttribute(int channel, int attribute);
    int GetChannelAttribute(int deviceID, int channel);
    // True once the map holds an entry for any device and channel. A lookup with operator[] would
    // insert its key and turn this true, so code that merely reads must use find.
    bool HasChannelAttributes() { return !channelAttributes_.empty(); }
    bool SetHandleValue(int key, const int& value);
    int GetHandleValue(int key);
    bool SetChosenFrame(int windowIndex, int frame);
    bool ChooseFrame(int frame);

    // Customer and device settings.
    bool SetCustomerInfo(const char* info);
    bool SetDeviceConfig(int deviceID, const char* config);
    bool SetDeviceInfo(const char* info);
    const char* GetCustomerInfo() { return customerInfo_.c_str(); }
    bool GetDeviceSecureStream(int deviceID, int* port);
    bool IsSecureStream();
    int GetSecurePort();
    bool IsKmsEncrypted() { return kmsEncrypted_; }
    int GetAudioChannelCount() { return audioChannels_; }
    const char* GetRtspType() { return rtspType_.c_str(); }
    const char* GetRtspSalt() { return rtspSalt_.c_str(); }
    bool GetHttpsEnable() { return httpsEnable_; }
    bool GetTunnelEnable() { return tunnelEnable_; }
    int GetTlsType() { return tlsType_; }

    // File names.
    std::string MakeFileName(int deviceID, int channel, const FileNameTime* time, const char* extension);
    std::string MakeChannelFileName(int deviceID, int playerKey, const FileNameTime* time,
                                    const char* extension);

    // Files, dialogs, programs and folders.
    int WriteFile(const Foundation::WritePath& path, const char* data, const char* mode);
    // Nothing is returned to wait on, so the caller supplies the id that marks its request.
    void WriteFileLater(const Foundation::WritePath& path, const char* data, const char* mode, int id);
    int WritePlateLibFile(const Foundation::WritePath& path, const char* data, const char* mode,
                          const char* encode);
    // A reader that treats the result as a C string stops at the first zero byte: a file holding
    // 41 00 42 (hex) would look one character long.
    const char* ReadFile(const Foundation::ReadPath& fileName);
    void ReadFileLater(const Foundation::ReadPath& fileName, int id);
    const char* GetFileEncoding(const Foundation::ReadPath& fileName);
    bool RemoveFile(const Foundation::RemovePath& fileName);
    bool SelectDirectory();
    bool SelectDirectoryOf(const char* type);
    bool SelectOpenFile(const char* filter);
    bool SelectOneReadableFile(const char* accepts, const char* extension);
    bool SelectSaveFile(const char* filter, const char* defaultName);
    bool SelectOneWritableFile(const char* suggestedName, const char* accepts, const char* extension);
    bool OpenProcess(const char* processName, const char* param);
    bool OpenFolder(const Foundation::OpenPath& directory);
    const char* GetUserDirectory();

    // The local adapter.
    bool GetLocalAdapterAddress(char* mac, char* address);
    const char* GetClientNetAdapterInfo();

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void RegisterSignals();
    void RegisterMethods();
    int LatestLoginID();
    bool ReadWholeFile(const Foundation::ReadPath& path, std::string& content);
    bool WriteAccepted(const Foundation::WritePath& path, const char* data, const char* mode) const;

    // The file work, run on the page's worker (or here, for a caller that waits) under the file's lock.
    using FileSet = Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet>;
    // Takes a counted pointer and std::string arguments because a worker task must hold its own
    // data: a caller's const char* may be gone by the time the task runs.
    static int WriteText(const FileSet& files, const std::string& fileName, const std::string& data,
                         const std::string& mode);
    // Success is reported apart from the content, so an empty file can be told from a failed read.
    // The plain reference holds no count; the caller must keep the service alive during the call.
    static bool ReadBytes(Partsdeck::ILocalFileSystemSet& files, const std::string& fileName,
                          std::string& content);
    static std::string ReadText(const FileSet& files, const std::string& fileName);
    std::string DeviceText(int deviceID);

    // Must stay declared before bindings_, whose initialiser uses it: members are built in
    // declaration order and destroyed in reverse.
    ComponentContext context_{};
    HostBindings bindings_{context_};
    std::string productType_;
    std::string productModel_;
    std::string oem_;
    Foundation::CSignal0<void> productChanged_;
    Foundation::CSignal0<const char*> productTypePublishing_;
    Foundation::CSignal0<const char*> productModelPublishing_;
    Foundation::CSignal0<const char*> oemInfoPublishing_;
    Foundation::CSignal1<const char*> productFieldPublishing_;
    Foundation::CSignal0<void> deviceInfoChanged_;
    Foundation::CSignal0<void> webTypeSignal_;
    std::map<std::string, std::string> storagePaths_;
    // Kept apart from fileEncodingText_, adapterInfoText_ and userDirectory_, so refilling one
    // leaves pointers into the others valid.
    std::string readFileText_;
    std::map<int, Json::Value> authorityLists_;
    // Pairs sort by channel first, so one device's entries are scattered: with channels 1 and 2 on
    // devices 5 and 7 the order is (1,5), (1,7), (2,5), (2,7). Finding everything for one device
    // means walking the whole map.
    std::map<std::pair<int, int>, int> channelAttributes_;  // (channel, device ID)
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> nodeManager_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> fileSystem_;
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    // Declared after pageWorker_, so it is destroyed before this object lets go of the worker;
    // keep that order.
    LivenessFlag alive_ = MakeLivenessFlag();
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerManager_;
    std::map<int, int> handleValues_;
    std::map<int, int> chosenFrames_;
    std::string netProtocol_ = "Protocol3";
    std::string userDirectory_;
    std::string customerInfo_;
    // Whether streams go over TLS, and to which port: the page's (customer info), and a device's own
    // (its "SetDeviceConfig") by device ID.
    struct SecureStream {
        bool on = false;
        int port = 80;
    };
    SecureStream pageStream_;
    // A missing entry means the device has no setting of its own. Reading an unknown ID with
    // operator[] would add {false, 80}, which then looks like a device that chose a plain stream.
    std::map<int, SecureStream> deviceStreams_;
    // Starts as JSON null, which has no elements, until it is assigned.
    Json::Value ivsClasses_;
    bool kmsEncrypted_ = false;
    int audioChannels_ = 1;
    std::string webType_;
    std::string rtspType_ = "rtsp";
    std::string rtspSalt_;
    bool httpsEnable_ = false;
    std::string fileEncodingText_;
    bool tunnelEnable_ = false;
    std::string adapterInfoText_;
    int tlsType_ = 3;
    // Like the other members with initialisers, this holds a usable value before any setter has
    // run.
    std::string productField_ = "IPC";
};

}  // namespace Avcore

// Placed after the namespace closes, hence the fully qualified class name.
FOUNDATION_TYPE_NAME(class, Avcore::CCustomerInfor);
