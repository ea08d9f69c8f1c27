#pragma once
// The watermark check: whether a snapshot picture or a recording is genuine. A picture is checked at
// once by comparing two copies of the data block behind its marker; a recording is fed by a worker
// thread to the watermark port of the play library's checking build, which reports what it finds
// ("WaterMarkInfo") while the worker reports its progress ("WaterMarkPos"). "ListDirectory" lists
// the files of a folder for the page, ten at a time ("WaterMarkFilesInfo").
#include <json/json.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/TypeName.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/players/SessionTask.h"

namespace Avcore {

class CWatermark {
  public:
    explicit CWatermark(const ComponentContext* context);
    CWatermark(const CWatermark&) = delete;
    CWatermark& operator=(const CWatermark&) = delete;
    ~CWatermark();

    // Page methods.
    bool StartVerifyWatermark(const Foundation::ReadPath& fullPath);
    bool StopVerifyWatermark();
    bool ListDirectory(const char* fileDir, const char* filter);
    // True from the start of a recording check until it ends or is stopped.
    bool IsChecking() const { return running_.load(); }

    // The picture check: true when the two copies of the picture's watermark block agree.
    static bool VerifyPicture(const char* path);
    // Called by the play library on its thread for every watermark report of the port.
    static int WatermarkCallback(int port, const char* data, uint32_t time, int flag, int unused, int length,
                                 int type, void* user);

  private:
    void ReadFileProc();
    bool OpenCheckPort();
    void CloseCheckPort();
    // Feeds the open file to the port; the outcome is told by "WaterMarkPos".
    void FeedFile(FILE* file, int64_t size);
    bool OfferChunk(const char* chunk, int count);
    void OnReport(const char* data, uint32_t time, int flag, int length, int type);

    void FirePosEvent(int pos, int status);
    void FireInfoEvent(const std::string& waterMark, int number, int errorNumber, int errorType,
                       const std::string& time);
    void FireFilesInfoEvent(const char* fileDir, const Json::Value& files);
    // Page events of the worker and the library's thread go out on the component thread.
    template <class Emit>
    void HandOver(Emit emit);

    std::atomic<int> found_{0};
    std::atomic<int> errorCount_{0};
    ComponentContext context_{};
    CDelegateThread worker_;
    std::atomic<bool> running_{false};
    std::string path_;
    SessionCounter alive_ = MakeSessionCounter();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CWatermark);
