#pragma once
// One file from a device's own HTTP interface into a local file: the downloader builds its HTTP/1.0
// GET text, hands it to an HTTP client of the web service, reads the reply's header block and passes
// the body to a record packager. It sends no progress events: its owner asks GetStatus on the
// component thread while the client delivers on the web service's threads. A failed transfer is
// closed on the component thread, where its partial file is deleted and the page told
// ("DownLoadError"); a full disk is reported once per transfer ("RecordDiskFull").
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IHttpClient.h"
#include "interfaces/IHttpClientFactorySet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/overlays/CLatestValueRing.h"
#include "media/players/SessionTask.h"
#include "media/recording/IRecordPackager.h"

namespace Avcore {

struct DownloadStatus {
    uint32_t bodyBytes = 0;
    uint32_t totalBytes = 0;
    bool started = true;  // a reply has been seen
    bool failed = false;
    uint32_t speed = 0;  // not measured
};

class CHttpFileDownloader {
  public:
    static constexpr size_t kHeaderBlockSize = 1024;

    explicit CHttpFileDownloader(const ComponentContext* context);
    CHttpFileDownloader(const CHttpFileDownloader&) = delete;
    CHttpFileDownloader& operator=(const CHttpFileDownloader&) = delete;
    ~CHttpFileDownloader();

    // Whether the connection is up, told on the component thread.
    using StartedCallback = std::function<void(bool)>;

    // Starts the transfer of remotePath (behind urlPrefix) into saveDir/prefix.<format>; false when the
    // request cannot be made safely, the file cannot be opened, no client can be made or the
    // connection cannot be started. Without `started` the connect is made here and waited for; with
    // it, the client connects on a thread of its own and `started` hears the outcome, unless the
    // transfer is closed first (its owner answers for that close).
    bool Start(int deviceID, const char* remotePath, const char* saveDir, const char* prefix,
               const char* format, const char* urlPrefix, StartedCallback started = {});
    // Stops the transfer; a file that did not arrive whole is removed. Always true.
    bool Reset();
    // Stops the transfer at the user's word: what arrived stays as "<name>.part". Always true.
    bool Stop();
    // Ends a transfer whose body arrived: false, with the file removed and "DownLoadError" sent,
    // when the file could not be completed.
    bool Finish();
    // Component thread only.
    DownloadStatus GetStatus();
    int DeviceID() const { return deviceID_; }

    // The packager that writes a remote file in a format: "none" when the file already is in that
    // format (case and '_' in its extension aside), else the format as given.
    static std::string PackagerNameFor(const std::string& remotePath, const std::string& format);
    // The name of the file written: prefix.format, the format in lower case.
    static std::string FileNameFor(const std::string& prefix, const std::string& format);

    // The client's callbacks (its threads).
    int RequestLength();
    int ReadRequest(int offset, char* buffer, int maximum);
    int OnReply(const char* data, int length);
    void OnResult(int progress, int code, const char* text);
    void OnConnected(bool connected);

  private:
    bool OpenOutput(const std::string& remotePath, const std::string& saveDir, const std::string& prefix,
                    const std::string& format);
    bool BuildRequest(const std::string& url, const std::string& host, const std::string& user);
    // Closes the client and the file; true when the file arrived whole and took its name. A file
    // that did not keeps its ".part" when `keepPart`, else it is removed.
    bool CloseTransfer(bool keepPart = false);
    bool EndTransfer(bool keepPart = false);
    int FailWrite();
    // False when the block did not reach the file whole (dropped for lack of space, refused, short).
    bool WriteBody(const char* data, int length);
    void HandOverFailure();
    void FireTransferError();
    bool HasDiskSpace(uint64_t bytes);
    void OnTransferFailed(uint64_t transfer);
    std::string OutputPath() const;
    std::string PartPath() const;

    ComponentContext context_{};
    int deviceID_ = 0;
    std::string saveDir_;
    std::string fileName_;
    std::unique_ptr<IRecordPackager> packager_;
    CLatestValueRing<DownloadStatus> statusRing_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Partsdeck::IHttpClient* client_ = nullptr;
    Foundation::CSharedPtr<Partsdeck::IHttpClientFactorySet> clients_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    std::string request_;

    // The reply, written by the client's threads while a transfer runs.
    char headerBlock_[kHeaderBlockSize + 1] = {};
    int64_t headerBytes_ = 0;
    int64_t receivedBytes_ = 0;
    int64_t writtenBytes_ = 0;  // body bytes the packager took whole
    int64_t headerLength_ = -1;
    int64_t contentLength_ = -1;
    bool headerDone_ = false;

    std::atomic<bool> stopped_{false};
    std::atomic<bool> diskFullPending_{true};
    // Read once per start: the client's threads test it for every piece.
    std::atomic<bool> spaceChecked_{false};
    // Raised by every start and close: a failure handed over from an earlier transfer does nothing.
    std::atomic<uint64_t> transfer_{0};

    Partsdeck::IHttpClient::PrepareCallback lengthCallback_;
    Partsdeck::IHttpClient::SourceCallback sourceCallback_;
    Partsdeck::IHttpClient::SinkCallback sinkCallback_;
    Partsdeck::IHttpClient::ResultCallback resultCallback_;
    Partsdeck::IHttpClient::ConnectedCallback connectedCallback_;
    StartedCallback started_;  // component thread
    // Raised by the destructor: hand-overs that arrive later do nothing.
    SessionCounter session_ = MakeSessionCounter();
};

}  // namespace Avcore
