#pragma once
// One file from an HTTPS link into a local file: the request builds its own HTTP/1.0 GET text, hands
// it to an HTTP client of the web service on port 443, writes the body of an octet-stream reply into
// "<name>.part" and tells the page at the end with "downloadLink". The client and the file are closed
// on the component thread after each result. A whole body takes the file's name; a transfer that
// fails, or that the user stops, leaves no file behind; one cut by the page's close or the launcher's
// stop leaves only its ".part", so no cut file ever has the name asked for.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IHttpClient.h"
#include "interfaces/IHttpClientFactorySet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/core/HostBindings.h"
#include "media/overlays/CLatestValueRing.h"
#include "media/players/SessionTask.h"

namespace Avcore {

struct LinkStatus {
    uint64_t bodyBytes = 0;
    uint64_t totalBytes = 0;
    bool started = true;
};

class CLinkRequest {
  public:
    static constexpr size_t kHeaderBlockSize = 1024;
    static constexpr int kPort = 443;

    explicit CLinkRequest(const ComponentContext* context);
    CLinkRequest(const CLinkRequest&) = delete;
    CLinkRequest& operator=(const CLinkRequest&) = delete;
    ~CLinkRequest();

    enum class StartResult {
        Refused,  // the link is no "https://" link that can be asked for safely, or the file cannot be opened
        Running,  // the request is on its way
    };
    // A link's server is verified against the system's trusted certificates and must be named by
    // them, unless it is a logged-in device (devices present certificates they made themselves).
    // The link may name a port ("https://host:port/..."); 443 otherwise. The connect, with the
    // lookup of the host's name and the handshake, runs on a thread of the client's: a server that cannot be
    // reached or verified ends the request with "downloadLink" {"success": false}, and leaves no file.
    StartResult Start(const char* fileName, const char* link);
    bool Reset();
    // The user's stop: resets; a file that did not arrive whole goes too (its ".part"). False when a file
    // that did arrive whole could not be completed (its close failed): it goes then as well.
    bool Abandon();
    // Ends a request whose body arrived: as Abandon, and a file that could not be completed is
    // reported ("downloadLink" false) unless the result was already sent.
    bool Finish();
    LinkStatus GetStatus();
    // True once the transfer has ended without the whole octet-stream body, or a write of it failed.
    bool Failed() const { return failed_ || writeFailed_; }
    // The file's name once whole (after the name was made unique); the body is written to PartPath
    // until then.
    const std::string& FilePath() const { return filePath_; }
    const std::string& PartPath() const { return partPath_; }

    // The first name of "base(n).ext" form, n counting from 1, the name itself first, that is free
    // together with its ".part".
    static std::string UniqueName(const std::string& fileName, const Partsdeck::ILocalFileSystemSet* files);

    // The client's callbacks (its threads).
    int RequestLength();
    int ReadRequest(int offset, char* buffer, int maximum);
    int OnReply(const char* data, int length);
    void OnResult(int progress, int code, const char* text);

  private:
    // The client's connect ended (its thread).
    void OnConnected(bool connected);
    void OnLocalExit();
    // The page's close or the launcher's stop: the request ends where it stands, a whole file takes
    // its name and any other keeps its ".part"; a result on its way is dropped.
    void Cut();
    void CloseClient();
    // After the file's close: a whole file takes its name (true); any other loses its ".part" unless
    // it is kept for a cut, and so does a whole one that cannot be renamed.
    bool SettleFile(bool keepPart);
    void DeletePart();
    bool WriteBody(const char* bytes, int count);
    void AfterResult(bool failed);
    void SendResult(bool success);
    // What the client said of its failure, "" when nothing.
    std::string FailureText();

    ComponentContext context_{};
    Partsdeck::IHttpClient* client_ = nullptr;
    char headerBlock_[kHeaderBlockSize + 1] = {};
    int32_t headerBytes_ = 0;
    int32_t headerLength_ = -1;
    int64_t receivedBytes_ = 0;
    int64_t contentLength_ = -1;
    Foundation::CSharedPtr<Partsdeck::IHttpClientFactorySet> clients_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    std::string request_;
    FILE* file_ = nullptr;
    std::string filePath_;
    std::string partPath_;
    bool headerDone_ = false;
    bool octetStream_ = false;
    CLatestValueRing<LinkStatus> statusRing_;
    // Set on the client's threads: the result was sent, the transfer succeeded.
    std::atomic<bool> reported_{false};
    std::atomic<bool> succeeded_{false};
    std::atomic<bool> failed_{false};
    // A piece of the body the file did not take whole (client threads).
    std::atomic<bool> writeFailed_{false};
    bool closeFailed_ = false;            // the last close of the file failed (component thread)
    std::string authority_;               // the link's host and port, for the log
    std::atomic<bool> connected_{false};  // the client's connect succeeded
    std::mutex failureMutex_;
    std::string failureText_;

    Partsdeck::IHttpClient::PrepareCallback lengthCallback_;
    Partsdeck::IHttpClient::SourceCallback sourceCallback_;
    Partsdeck::IHttpClient::SinkCallback sinkCallback_;
    Partsdeck::IHttpClient::ResultCallback resultCallback_;
    Partsdeck::IHttpClient::ConnectedCallback connectedCallback_;
    SessionCounter session_ = MakeSessionCounter();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CLinkRequest);
