#pragma once
// Single recordings and pictures from a device's own HTTP interface: each page call starts one
// CHttpFileDownloader for one remote file, registers it with the download registry and answers the
// registry's request ID. Camera, ZORA and a few product types are polled and hear "DownloadPos";
// every download answers the registry's progress and stop questions. Component thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IDownloadMgrSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/ITimerSet.h"
#include "media/core/HostBindings.h"
#include "media/recording/CDownloadTimers.h"
#include "media/recording/CHttpFileDownloader.h"

namespace Avcore {

class CCGIDownloadRemoteRecordCtrl {
  public:
    static constexpr const char* kLoadFilePrefix = "Onvif/device_service/LoadFile?filename=";
    static constexpr const char* kAttachStreamPrefix = "dev-api/RecordStreamInterleaved/attachStream&path=";
    static constexpr int kErrorInvalidProgress = -1;
    static constexpr int kErrorFileInUse = CDownloadTimers::kErrorFileInUse;

    explicit CCGIDownloadRemoteRecordCtrl(const ComponentContext* context);
    CCGIDownloadRemoteRecordCtrl(const CCGIDownloadRemoteRecordCtrl&) = delete;
    CCGIDownloadRemoteRecordCtrl& operator=(const CCGIDownloadRemoteRecordCtrl&) = delete;
    ~CCGIDownloadRemoteRecordCtrl();

    // Page methods: the request ID, 0 when the download did not start.
    unsigned int DownloadOneVideoFileByCGI(unsigned int deviceID, const char* remotePath, const char* prefix,
                                           const char* format);
    unsigned int DownloadOnePictureFileByCGI(unsigned int deviceID, const char* remotePath,
                                             const char* prefix, const char* format);
    unsigned int DownloadOneRemoteFileByCGI(unsigned int deviceID, const char* remotePath,
                                            const char* savePath, const char* prefix, const char* format);
    unsigned int DownloadOneVideoFileByCGIKms(unsigned int deviceID, const char* remotePath,
                                              const char* prefix, const char* format);
    unsigned int DownloadByFileEx(const char* fileInfo, const char* path, const char* saveName,
                                  const char* format);
    bool StopDownloadEx(unsigned int requestID);
    // The same, answered later (the request's id): the device's connection is made off the
    // component thread.
    void DownloadOneVideoFileByCGILater(unsigned int deviceID, const char* remotePath, const char* prefix,
                                        const char* format, int id);
    void DownloadOnePictureFileByCGILater(unsigned int deviceID, const char* remotePath, const char* prefix,
                                          const char* format, int id);
    void DownloadOneRemoteFileByCGILater(unsigned int deviceID, const char* remotePath, const char* savePath,
                                         const char* prefix, const char* format, int id);
    void DownloadOneVideoFileByCGIKmsLater(unsigned int deviceID, const char* remotePath, const char* prefix,
                                           const char* format, int id);
    void DownloadByFileExLater(const char* fileInfo, const char* path, const char* saveName,
                               const char* format, int id);

    // The registry's questions.
    int Progress(unsigned int requestID);
    // Stopped at the user's word: its ".part" stays.
    bool Stop(unsigned int requestID);
    bool Complete(unsigned int requestID);

    // The progress poll.
    int OnPoll(uint64_t timerID);

  private:
    // Stopped with its partial file removed (a failure, a gone device, "StopDownloadEx").
    bool Discard(unsigned int requestID);
    std::unique_ptr<CHttpFileDownloader> TakeDownload(unsigned int requestID);
    static constexpr int kAnsweredNow = -1;
    // A download whose connection is on its way, and the page call it answers.
    struct Starting {
        std::unique_ptr<CHttpFileDownloader> download;
        int laterId = kAnsweredNow;
        bool pollProduct = false;
    };

    // The request ID, 0 when refused; while a later call runs (laterId_), 0 and the answer comes later.
    unsigned int StartDownload(unsigned int deviceID, const char* remotePath, const std::string& saveFolder,
                               const char* prefix, const char* format, const char* urlPrefix,
                               bool pollProduct = false);
    unsigned int StartLater(std::unique_ptr<CHttpFileDownloader> download, unsigned int deviceID,
                            const char* remotePath, const std::string& folder, const char* prefix,
                            const char* format, const std::string& url, bool pollProduct);
    void OnStarted(unsigned int ticket, bool connected);
    unsigned int Register(std::unique_ptr<CHttpFileDownloader> download, bool pollProduct);
    // Runs the waiting method with laterId_ set; answers what it refused at once.
    template <class Start>
    void AnswerLater(int id, Start start);
    unsigned int StartVideo(unsigned int deviceID, const char* remotePath, const char* prefix,
                            const char* format, const char* urlPrefix, bool testInUse);
    bool IsPolledProductType();
    std::string StoragePath(const char* key);

    void OnImplComLoaded();
    void OnRemoteComExit();
    void OnCommonComExit();
    void OnDeviceDisconnect(unsigned int deviceID);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IDownloadMgrSet> registry_;
    std::map<unsigned int, std::unique_ptr<CHttpFileDownloader>> downloads_;
    std::set<unsigned int> finished_;  // ended whole: 1000 when asked again
    std::map<unsigned int, Starting> starting_;
    unsigned int lastTicket_ = 0;
    int laterId_ = kAnsweredNow;
    bool laterQueued_ = false;
    unsigned int lastRequestID_ = 0;
    CDownloadTimers timers_{context_,
                            Partsdeck::ITimerSet::Handler(this, &CCGIDownloadRemoteRecordCtrl::OnPoll)};
    Partsdeck::IDownloadMgrSet::ProgressCallback progressCallback_;
    Partsdeck::IDownloadMgrSet::StopCallback stopCallback_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CCGIDownloadRemoteRecordCtrl);
