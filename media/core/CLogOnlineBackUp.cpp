/*
 * Appends a device's log texts to a local file, with a queue between the provider's callback and a
 * single writer thread. Subscribing sets the path, prepares folder and file, and starts the writer
 * if it is not yet running; the callback filters and queues, and the writer takes the whole queue
 * at once and writes it outside the lock. The atomic writerRunning_ is both the loop's condition
 * and the guard against a second start. Detaching ends only the subscription: the writer runs
 * until this object is destroyed.
 */
#include "media/core/CLogOnlineBackUp.h"

#include <json/json.h>

#include <chrono>
#include <thread>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LocalPath.h"
#include "platform/FileNameParts.h"
#include "platform/FileUtf8.h"

namespace Avcore {

namespace {

// The writer's sleep when the queue is empty, so an idle writer notices a new text, or the
// destructor's stop, after about 50 ms at the latest plus scheduling.
constexpr auto kWriterPause = std::chrono::milliseconds(50);

// Holds a Foundation::CMutex for one scope.
class ScopedLock {
  public:
    explicit ScopedLock(Foundation::CMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~ScopedLock() { mutex_.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

  private:
    Foundation::CMutex& mutex_;
};

// The folder of a log path: cut before the last '\' or '/' when the path names a file.
std::string FolderOf(const std::string& path) {
    // "C:\logs\dev.log" gives "C:\logs". A path without an extension is taken to be a folder
    // already, and a bare "dev.log" has no separator to cut at, so both come back whole.
    if (platform::ExtensionOf(path).empty()) {
        return path;
    }
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(0, separator);
}

}  // namespace

CLogOnlineBackUp::CLogOnlineBackUp(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CLogOnlineBackUp::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal",
                      fastdelegate::FastDelegate0<>(this, &CLogOnlineBackUp::OnLocalFuncExit));
    // Page method "SubAttachLogOnlineBackUp": writes the device's log of nemLogType from nLogLevel up into the "LogDownload" file as it comes; true when the device took the subscription.
    bindings_.RegisterMethod("SubAttachLogOnlineBackUp", 0,
                             Foundation::MakeComMethod(this, &CLogOnlineBackUp::SubAttachLogOnlineBackUp,
                                                       "nemLogType", "nLogLevel"));
    // Page method "DetachLogOnlineBackUp": ends the log subscription; true when the device took it.
    bindings_.RegisterMethod("DetachLogOnlineBackUp", 0,
                             Foundation::MakeComMethod(this, &CLogOnlineBackUp::DetachLogOnlineBackUp));
}

CLogOnlineBackUp::~CLogOnlineBackUp() {
    // The flag must fall before the join, or the loop would never end. The writer tests it only
    // between batches, so the join waits for the batch in hand; texts still queued after that are
    // dropped unwritten.
    writerRunning_.store(false);
    writerThread_.Join();
    ScopedLock lock(queueLock_);
    pendingTexts_.clear();
}

void CLogOnlineBackUp::OnImplComLoaded() {
    fileSystem_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    logBackup_ =
        Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteLogOnlineBackUpMgrSet>(&context_, "Protocol2");
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
}

bool CLogOnlineBackUp::SubAttachLogOnlineBackUp(int nemLogType, int nLogLevel) {
    const char* stored = !customerInfo_ || customerInfo_->GetStoragePath.empty()
                             ? nullptr
                             : customerInfo_->GetStoragePath("LogDownload");
    // A missing service or a null answer becomes an empty path, which skips the check below and
    // for which AppendText writes nothing.
    const std::string path = stored == nullptr ? "" : stored;
    // The page's storage folder is held to the rule again where the log is written.
    if (!path.empty() && !Foundation::CheckLocalPath(path, Foundation::PathUse::Write)) {
        return false;
    }
    logType_ = nemLogType;
    logLevel_ = nLogLevel;
    bool subscribed = false;
    if (logBackup_ && !logBackup_->Subscribe.empty()) {
        const Partsdeck::IRemoteLogOnlineBackUpMgrSet::LogTextHandler handler(this,
                                                                              &CLogOnlineBackUp::OnLogText);
        subscribed = logBackup_->Subscribe(nemLogType, nLogLevel, &handler);
    }
    {
        // The writer may still be running from an earlier subscription and reading the path, hence
        // the lock.
        ScopedLock lock(queueLock_);
        logPath_ = path;
    }
    if (!fileSystem_ || fileSystem_->CreateDirectoryPath.empty() ||
        !fileSystem_->CreateDirectoryPath("", FolderOf(path).c_str())) {
        return false;
    }
    if (!fileSystem_->OpenFile.empty()) {
        // Opening in append mode and closing at once creates a missing file before the first text
        // arrives and leaves existing content alone.
        FILE* file = fileSystem_->OpenFile("", "", path.c_str(), "a+");
        if (file != nullptr) {
            if (!fileSystem_->CloseFile.empty()) {
                fileSystem_->CloseFile(file);
            } else {
                std::fclose(file);
            }
        }
    }
    if (subscribed) {
        {
            // Whatever is still queued here, from an earlier subscription or since Subscribe, is
            // discarded.
            ScopedLock lock(queueLock_);
            pendingTexts_.clear();
        }
        if (!writerRunning_.load()) {
            // Set before the thread starts, because a loop that found it false would return
            // immediately.
            writerRunning_.store(true);
            writerThread_.Start(CDelegateThread::Body(this, &CLogOnlineBackUp::WriterLoop));
        }
    }
    return subscribed;
}

// Texts queued before the detach are still written, since the writer keeps running. False also
// when no backup service is available.
bool CLogOnlineBackUp::DetachLogOnlineBackUp() {
    if (!logBackup_ || logBackup_->Unsubscribe.empty()) {
        return false;
    }
    return logBackup_->Unsubscribe();
}

// Runs on the provider's thread. The length is ignored, so the text has to be zero-terminated.
void CLogOnlineBackUp::OnLogText(int64_t /*session*/, const char* text, int /*length*/) {
    if (text == nullptr) {
        return;
    }
    Json::Value parsed;
    if (Foundation::ParseJson(text, parsed)) {
        return;  // structured texts are not log lines
    }
    // Taken only after the parse, so a long text does not hold up the writer.
    ScopedLock lock(queueLock_);
    pendingTexts_.emplace_back(text);
}

std::string CLogOnlineBackUp::LogPath() {
    // The copy is made under the lock, so the caller can use it while a new subscription replaces
    // the path.
    ScopedLock lock(queueLock_);
    return logPath_;
}

void CLogOnlineBackUp::AppendText(const std::string& path, const std::string& text) {
    // A path without a lower-case ".log" in it, such as "dev.txt", gets no text at all.
    if (path.empty() || text.empty() || path.find(".log") == std::string::npos) {
        return;
    }
    // Opened and closed for each text, so the file is not held between texts. Binary mode keeps
    // line breaks as they came, and none is added.
    FILE* file = OpenFileUtf8("ab+", path.c_str());
    if (file == nullptr) {
        return;
    }
    WriteFileBytes(file, text.data(), static_cast<int>(text.size()));
    std::fclose(file);
}

void CLogOnlineBackUp::WriterLoop() {
    while (writerRunning_.load()) {
        std::list<std::string> texts;
        {
            ScopedLock lock(queueLock_);
            // The swap empties the queue in one short step, so the provider never waits for disk
            // writes, and the order of arrival is kept.
            texts.swap(pendingTexts_);
        }
        if (texts.empty()) {
            std::this_thread::sleep_for(kWriterPause);
            continue;
        }
        for (const std::string& text : texts) {
            // The path is fetched again for each text, so a new one applies from the next text on,
            // even within a batch.
            AppendText(LogPath(), text);
        }
    }
}

}  // namespace Avcore
