#pragma once
// A device's log stream appended to the local file named by the "LogDownload" storage path. The
// texts arrive on the provider's thread, are queued, and a writer thread of this object appends
// them.
#include <atomic>
#include <list>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteLogOnlineBackUpMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"
#include "media/core/utils/CMutex.h"

namespace Avcore {

class CLogOnlineBackUp {
  public:
    explicit CLogOnlineBackUp(const ComponentContext* context);
    CLogOnlineBackUp(const CLogOnlineBackUp&) = delete;
    CLogOnlineBackUp& operator=(const CLogOnlineBackUp&) = delete;
    ~CLogOnlineBackUp();

    bool SubAttachLogOnlineBackUp(int nemLogType, int nLogLevel);
    bool DetachLogOnlineBackUp();
    // The provider's handler: only the text is used.
    void OnLogText(int64_t session, const char* text, int length);

    bool WriterStarted() const { return writerRunning_.load(); }

  private:
    void OnImplComLoaded();
    void OnLocalFuncExit() {}
    void WriterLoop();
    std::string LogPath();
    void AppendText(const std::string& path, const std::string& text);

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> fileSystem_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    Foundation::CSharedPtr<Partsdeck::IRemoteLogOnlineBackUpMgrSet> logBackup_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    CDelegateThread writerThread_;
    Foundation::CMutex queueLock_;  // pendingTexts_ and logPath_ (read by the writer)
    int logType_ = 0;
    int logLevel_ = 0;
    std::string logPath_;
    std::list<std::string> pendingTexts_;
    std::atomic<bool> writerRunning_{false};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CLogOnlineBackUp);
