#pragma once
// Tilebridge::CPlayback: the older playback and download methods, for pages of the web type
// "gen4.0". Each is one or two current calls of the media component through the host's synchronous
// call; the object keeps the request ID of the last download it started, so the older progress query
// needs none, and adds the older "DownLoadError" to the adaptor's event table. Component thread only.
#include <json/json.h>

#include <cstdint>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"

namespace Tilebridge {

class CTilebridge;

class CPlayback {
  public:
    explicit CPlayback(const ComponentContext* context);
    CPlayback(const CPlayback&) = delete;
    CPlayback& operator=(const CPlayback&) = delete;
    ~CPlayback();

    // The older methods.
    int DownloadByTimeEx(long nRecordFileType, const char* beginTime, const char* endTime,
                         const char* savedFileName, const char* format, const char* fileInfo);
    long GetPlaybackMsg(long lcmd);
    int DownloadByRecordFile(const char* fileInfo, const char* saveName, const char* format);
    bool StopDownload(unsigned int requestID);
    int DownloadByRecordFileEx(const char* fileInfo, const char* saveName, const char* format);
    bool SingleFramePlayBack();
    bool PlaySetVolume(long volume);

    // The request ID the progress query asks for: -1 until a download was started.
    int32_t CurrentRequestId() const { return requestId_; }

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void OnWebType();
    void OnDownLoadError(const Json::Value& params);
    void RegisterOlderMethods();

    bool CallForBool(const char* method, const Json::Value& params);
    int CallForInt(const char* method, const Json::Value& params);
    // Keeps the new download's request ID; the older answer is 1, or -6 when none was started.
    int StartedDownload(const char* method, const Json::Value& params);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfoSet_;
    Foundation::CSharedPtr<CTilebridge> adaptor_;
    int32_t requestId_ = -1;
    bool registered_ = false;
};

}  // namespace Tilebridge

FOUNDATION_TYPE_NAME(class, Tilebridge::CPlayback);
