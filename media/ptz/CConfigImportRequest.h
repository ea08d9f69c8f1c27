#pragma once
// A local configuration file uploaded to the device's web interface as a multipart form (an HTTP
// POST with the web session cookie), and the event "ConfigFileImported" with the device's verdict.
// One import runs at a time: a new page call closes the one still running.
//
// The client's callbacks run on the web service's reactor threads under the client's lock, and none
// runs once the client's close() has returned; the component thread touches the request, the reply
// and the file only after that close. Events and the closing go to the component thread as tasks.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

namespace Avcore {

class CConfigImportRequest {
  public:
    static constexpr int kReplyBufferSize = 0x80000;
    static constexpr size_t kSessionIdLimit = 64;
    static constexpr size_t kFileNameLimit = 256;
    static constexpr const char* kBoundary = "----WebKitFormBoundaryeE1nkZaCtAvC5aDL";

    explicit CConfigImportRequest(const ComponentContext* context);
    CConfigImportRequest(const CConfigImportRequest&) = delete;
    CConfigImportRequest& operator=(const CConfigImportRequest&) = delete;
    ~CConfigImportRequest();

    // Page methods.
    bool ImportConfigFile(const char* sessionId, const Foundation::ReadPath& fileName);
    bool ImportConfigFileOf(unsigned deviceId, const char* sessionId, const Foundation::ReadPath& fileName);
    // The same, answered later (the request's id) once the device's connection is up or failed.
    void ImportConfigFileLater(const char* sessionId, const Foundation::ReadPath& fileName, int id);
    void ImportConfigFileOfLater(unsigned deviceId, const char* sessionId,
                                 const Foundation::ReadPath& fileName, int id);

    // The form's part before the file's bytes and the closing delimiter after them.
    static std::string FormPrefix();
    static std::string FormTrailer();

  private:
    void OnImplComLoaded();
    void OnDeviceGone(unsigned int deviceID);
    void OnLocalFuncExit() { CloseImport(); }
    void RegisterMethods();
    int LastLogin() const;

    bool AcceptParameters(const char* sessionId, const Foundation::ReadPath& fileName,
                          std::string& path) const;
    bool ImportFrom(unsigned device, const std::string& sessionId, const std::string& path);
    bool StartImport(unsigned device, int port, const std::string& sessionId, const std::string& fileName,
                     int socketType, bool redirected = false);
    bool Connect(const std::string& host, int port, bool redirected);
    void OnConnected(bool connected);
    void CloseImport();
    bool AttachCallbacks(const std::string& host);

    // HTTP client callbacks (reactor threads).
    int OnImportSendSize();
    int OnImportSendData(int offset, char* buffer, int size);
    int OnImportData(const char* data, int length);
    void OnImportResult(int progress, int code, const char* text);
    void Finish();
    bool ReplySaysImported() const;

    void PostEvent(bool success, int code, const std::string& error);
    void PostToComponentThread(void (CConfigImportRequest::*step)(unsigned), unsigned request);
    void CloseIfCurrent(unsigned request);
    void RedirectIfCurrent(unsigned request);

    ComponentContext context_{};
    Partsdeck::IHttpClient* client_ = nullptr;
    std::vector<char> replyBuffer_ = std::vector<char>(kReplyBufferSize, 0);
    int replyBytes_ = 0;
    long long received_ = 0;
    int headerLength_ = -1;
    int contentLength_ = -1;
    Foundation::CSharedPtr<Partsdeck::IHttpClientFactorySet> clientFactory_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    long fileSize_ = 0;
    // The request header with the form's prefix, and the whole request's length.
    std::string header_;
    long long total_ = 0;
    std::string trailer_;
    FILE* file_ = nullptr;
    std::string sessionId_;
    std::string fileName_;
    unsigned device_ = 0;
    int port_ = 80;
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

FOUNDATION_TYPE_NAME(class, Avcore::CConfigImportRequest);
