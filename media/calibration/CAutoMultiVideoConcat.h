#pragma once
// Splicing maps of a two-sensor camera computed on the client: the worker asks the device of the
// latest login for its splice parameters and one still picture per sensor, has the blending library
// join the decoded pictures, saves the joined picture and the four maps the library returns into the
// work folder and tells the page where they are ("eventname"). "UpLoadSpliceFile" sends four map
// files of the work folder back to the device. One splice runs at a time; its event reaches the
// page on the component thread.
#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/IJpegDecSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/IServedFolderSet.h"
#include "media/calibration/SpliceUpload.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/PostWhileAlive.h"
#include "sdkshelf/eyeweld/EyeweldApi.h"

namespace Avcore {

class CAutoMultiVideoConcat {
  public:
    static constexpr int kReplySize = 1024;
    static constexpr int kFileReplySize = 1023;
    static constexpr int kDeviceWaitMs = 20000;
    static constexpr const char* kEvent = "eventname";
    static constexpr const char* kBlendedPicture = "ISP_dev_auto_out.bmp";
    // The maps the splice writes, and those the upload sends.
    static constexpr int kMapWidth = 2688;
    static constexpr int kSplicedMapHeight = 1520;
    static constexpr int kUploadedMapHeight = 1528;

    // A decoded sensor picture (I420: Y plane, then U and V planes in `chroma`).
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> y;
        std::vector<unsigned char> chroma;
    };
    // (level, text) of each line this object logs; for tests.
    using LogHook = std::function<void(int, const std::string&)>;

    explicit CAutoMultiVideoConcat(const ComponentContext* context);
    CAutoMultiVideoConcat(const CAutoMultiVideoConcat&) = delete;
    CAutoMultiVideoConcat& operator=(const CAutoMultiVideoConcat&) = delete;
    ~CAutoMultiVideoConcat();

    // Page methods.
    bool StartVideoConcat(int channel);
    // UpLoadSpliceFile waits for the device (the page host's and the older interface's road);
    // UpLoadSpliceFileLater answers once the device's worker is done.
    bool UpLoadSpliceFile(int channel);
    void UpLoadSpliceFileLater(int channel, int id);

    // Asks the device for the splice parameters and fills the record; false for a refused reply.
    bool getAVSAutoParam(int device, int channel, Eyeweld::SpliceParams& record);
    // Waits for a running splice to end.
    void WaitForSplice() { worker_.Join(); }
    const std::string& WorkFolder() const { return workFolder_; }
    int SensorCount() const { return sensorCount_; }
    void SetLogHook(LogHook hook) { logHook_ = std::move(hook); }

    // The names of the four map files: "MapLeft-%dx%d", "MapRight-...", "MapInfoLeft-...", "MapInfoRight-...".
    static std::vector<std::string> MapNames(int width, int height);

  private:
    void OnImplComLoaded();
    int LastLogin() const;
    void Splice();
    // From the splice's own thread: the request goes to the device's worker and is waited for there.
    bool Transmit(int device, const char* method, int channel, std::string& reply);
    bool DownloadAndDecode(int device, int index, Picture& picture);
    bool Decode(const std::vector<unsigned char>& data, Picture& picture);
    bool concatHandle(Eyeweld::SpliceParams& params, const std::vector<Picture>& pictures,
                      Eyeweld::SpliceOutputImage& output, Eyeweld::SpliceResult& result);
    void saveFile(const std::string& name, const unsigned char* data, size_t length);
    void SaveAll(const Eyeweld::SpliceOutputImage& output, const Eyeweld::SpliceResult& result);
    void Publish(const Eyeweld::SpliceResult& result);
    std::vector<SpliceFile> SpliceFiles() const;
    void Log(int level, const std::string& text);
    void ServeWorkFolder();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevice_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet> remoteFiles_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> localFiles_;
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> httpServer_;
    Foundation::CSharedPtr<Partsdeck::IJpegDecSet> jpegDecoder_;
    Foundation::CSharedPtr<Partsdeck::IServedFolderSet> servedFolders_;
    std::string servedFolder_;  // the work folder as the picture server was given it; "" before
    int sensorCount_ = 0;
    CDelegateThread worker_;
    int channel_ = 2;
    std::string workFolder_;
    bool registered_ = false;
    LogHook logHook_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CAutoMultiVideoConcat);
