#pragma once
// The device's configuration backup downloaded over its web interface into a local file: an HTTP GET
// with the web session cookie, whose binary reply body goes to the file, and the event
// "ConfigFileExported" with the outcome. The body is written to a temporary file beside the target
// and renamed over it only once the whole body is in, so a failed export leaves the user's earlier
// file as it was. One export runs at a time: a new page call closes the one still running.
//
// The client's callbacks run on the web service's reactor threads under the client's lock, and none
// runs once the client's close() has returned; the component thread touches the reply state and the
// file only after that close. Events and the closing go to the component thread as tasks.
#include <atomic>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IHttpClientFactorySet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LaterStart.h"
#include "media/players/PostWhileAlive.h"

namespace Json {
class Value;
}

namespace Avcore {

class CConfigExportRequest {
  public:
    static constexpr int kHeaderBufferSize = 1024;
    static constexpr size_t kSessionIdLimit = 64;
    static constexpr size_t kFileNameLimit = 256;
    static constexpr int kTlsPort = 443;
    static constexpr const char* kTemporarySuffix = ".part";

    explicit CConfigExportRequest(const ComponentContext* context);
    CConfigExportRequest(const CConfigExportRequest&) = delete;
    CConfigExportRequest& operator=(const CConfigExportRequest&) = delete;
    ~CConfigExportRequest();

    // Page methods.
    bool ExportConfigFile(const char* sessionId, const Foundation::WritePath& fileName);
    bool ExportConfigFileEx(const char* sessionId, const char* deviceIp,
                            const Foundation::WritePath& fileName);
    bool ExportConfigFileOf(unsigned deviceId, const char* sessionId, const Foundation::WritePath& saveName);
    // The same, answered later (the request's id) once the device's connection is up or failed.
    void ExportConfigFileLater(const char* sessionId, const Foundation::WritePath& fileName, int id);
    void ExportConfigFileExLater(const char* sessionId, const char* deviceIp,
                                 const Foundation::WritePath& fileName, int id);
    void ExportConfigFileOfLater(unsigned deviceId, const char* sessionId,
                                 const Foundation::WritePath& saveName, int id);

  private:
    void OnImplComLoaded();
    void OnDeviceGone(unsigned int deviceID);
    void OnLocalFuncExit();
    void RegisterMethods();
    int LastLogin() const;

    bool AcceptParameters(const char* sessionId, const Foundation::WritePath& fileName,
                          std::string& path) const;
    bool StartExport(const std::string& sessionId, const std::string& fileName, unsigned device,
                     int socketType, bool redirected = false);
    bool Connect(const std::string& host, int port, bool redirected);
    void OnConnected(bool connected);
    void CloseExport();
    bool AttachCallbacks(const std::string& host, unsigned device);

    // HTTP client callbacks (reactor threads).
    int BuildRequest();
    int ReadRequestBytes(int offset, char* buffer, int size);
    int OnExportData(const char* data, int length);
    void OnExportResult(int progress, int code, const char* text);
    enum class HeaderState { kIncomplete, kNoContentLength, kParsed };
    HeaderState ParseHeader();
    bool WriteBody(const char* data, int length, long long firstByte);
    void KeepBodyText(const char* data, int length);
    void Finish(bool written);
    Json::Value FailureOfReply() const;

    void PostEvent(bool success, int code, const std::string& error);
    void PostToComponentThread(void (CConfigExportRequest::*step)(unsigned), unsigned request);
    void CloseIfCurrent(unsigned request);
    void RedirectIfCurrent(unsigned request);

    ComponentContext context_{};
    Partsdeck::IHttpClient* client_ = nullptr;
    char headerBuffer_[kHeaderBufferSize] = {0};
    int headerBytes_ = 0;
    long long received_ = 0;
    int headerLength_ = -1;
    int contentLength_ = -1;
    Foundation::CSharedPtr<Partsdeck::IHttpClientFactorySet> clientFactory_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    std::string request_;
    FILE* file_ = nullptr;
    bool headerParsed_ = false;
    bool binaryReply_ = false;
    std::string sessionId_;
    std::string fileName_;
    unsigned device_ = 0;
    // The temporary file the body goes to until it is complete.
    std::string temporaryName_;
    // The reply has been read and its event sent.
    bool finished_ = false;
    // Counts the requests started, so that a task queued for an earlier one is dropped.
    std::atomic<unsigned> requestNumber_{0};
    bool restartedOverTls_ = false;  // the page call's request was made again over TLS once
    Partsdeck::IHttpClient::ConnectedCallback connectedCallback_;
    LaterStart<bool> later_{context_};
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CConfigExportRequest);
