#pragma once
// The on-screen items of the device of the latest login, the time title and a custom text title,
// written with plain HTTP requests to the device's web interface on port 80, and its clock, set with
// one JSON-RPC call through the device client. One request runs at a time: every page call first
// closes the one still running. The HTTP client answers a Digest challenge itself with the device's
// credentials; a client that reports the challenge instead (code 4) gets one request of this class's
// own with the Digest credentials, once per page call.
//
// The client's callbacks run on the web service's reactor threads under the client's lock, and no
// callback runs once the client's close() has returned; the component thread touches the request's
// texts and buffers only after that close, so the two never meet.
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IEncryptionAlgorithmSet.h"
#include "interfaces/IHttpClientFactorySet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LaterStart.h"
#include "media/players/PostWhileAlive.h"

namespace Avcore {

class CVideoWidgetConfig {
  public:
    static constexpr int kBufferSize = 1024;
    static constexpr int kDevicePort = 80;
    static constexpr int kClockWaitMs = 20000;
    // The custom title always carries this many "|" separators.
    static constexpr int kTitleSeparators = 4;

    explicit CVideoWidgetConfig(const ComponentContext* context);
    CVideoWidgetConfig(const CVideoWidgetConfig&) = delete;
    CVideoWidgetConfig& operator=(const CVideoWidgetConfig&) = delete;
    ~CVideoWidgetConfig();

    // Page methods.
    bool SetTimeTitle(int channel, int flag, int fontType, int fontSize, int left, int top,
                      const char* color);
    bool SetSystemTime(int year, int month, int day, int hour, int minute, int second);
    bool SetOSDTitle(int channel, int flag, const char* title, int fontType, int fontSize, int left, int top,
                     const char* color);
    // The same, answered later (the request's id): the titles once the device's connection is up or
    // failed, the clock once the device's worker has its answer.
    void SetTimeTitleLater(int channel, int flag, int fontType, int fontSize, int left, int top,
                           const char* color, int id);
    void SetSystemTimeLater(int year, int month, int day, int hour, int minute, int second, int id);
    void SetOSDTitleLater(int channel, int flag, const char* title, int fontType, int fontSize, int left,
                          int top, const char* color, int id);

  private:
    void OnImplComLoaded();
    void OnDeviceGone(unsigned int deviceID);
    // Answers the clock calls still waiting on the device false; their completions find nothing then.
    void EndClocksOf(int deviceID);
    void RegisterMethods();
    int LastLogin() const;

    // Also answers a later title call still waiting for its connection: false.
    void CloseClient();
    bool StartRequest(const std::string& path);
    bool Connect(bool retry);
    void OnConnected(bool connected);
    static bool ClockRequest(int year, int month, int day, int hour, int minute, int second,
                             std::string& request);
    // The device part of "SetSystemTime" (the device's worker, or the caller that waits).
    static bool SetClock(Partsdeck::IDeviceLine& line, const std::string& request);
    bool AttachCallbacks();
    void RetryWithDigest(unsigned request);
    bool FitsRequestBuffer() const;

    // HTTP client callbacks (reactor threads).
    int BuildRequest();
    int ReadRequestBytes(int offset, char* buffer, int size);
    int OnReplyData(const char* data, int length);
    void OnRequestResult(int progress, int code, const char* text);
    int BuildDigestRequest();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IHttpClientFactorySet> clientFactory_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    Partsdeck::IHttpClient* client_ = nullptr;
    Foundation::CSharedPtr<Partsdeck::IEncryptionAlgorithmSet> digest_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevice_;
    char requestBuffer_[kBufferSize] = {0};
    char replyBuffer_[kBufferSize] = {0};
    int requestLength_ = 0;
    int device_ = 0;  // the device of the request running
    std::string host_;
    std::string path_;
    std::string user_;
    std::string password_;
    std::string challenge_;
    bool answerChallenge_ = false;
    // Counts the page calls' requests, so that a retry queued for an earlier one is dropped.
    std::atomic<unsigned> request_{0};
    Partsdeck::IHttpClient::ConnectedCallback connectedCallback_;
    LaterStart<bool> later_{context_};
    // The clock calls waiting on a device's worker: page call id -> device.
    std::map<int, int> clocks_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CVideoWidgetConfig);
