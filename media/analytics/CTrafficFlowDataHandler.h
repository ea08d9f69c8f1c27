#pragma once
// Traffic-flow statistics a device streams, written into two workbooks on the local disk: instant
// flow (sheet "InstantInfo") and periodic statistics (sheet "PeriodicInfo"). The provider's thread
// only converts each message into a cell table and queues it; a writer thread of the handler hands
// the queue to the "xls" sheet writer. No page events.
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <json/json.h>

#include "framework/LocalPath.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IRemoteTrafficFlowStreamSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/analytics/SheetExport.h"
#include "media/core/HostBindings.h"
#include "media/core/utils/CDelegateThread.h"

namespace Avcore {

class CTrafficFlowDataHandler {
  public:
    explicit CTrafficFlowDataHandler(const ComponentContext* context);
    CTrafficFlowDataHandler(const CTrafficFlowDataHandler&) = delete;
    CTrafficFlowDataHandler& operator=(const CTrafficFlowDataHandler&) = delete;
    // Stops the writer; the subscription is left to the provider.
    ~CTrafficFlowDataHandler();

    // Page method "StartAttachTrafficFlow": true when the provider took the subscription.
    bool StartAttachTrafficFlow(int channel, const Foundation::WritePath& filePath, const char* title);
    // Page method "StopAttachTrafficFlow": stops writing; the unsubscription's answer.
    bool StopAttachTrafficFlow();

    // The stream callback, on the provider's thread; never throws.
    void OnTrafficFlow(const char* json, int unused1, int unused2);

    std::string instantFile() const;
    std::string periodicFile() const;
    bool attached() const { return attached_; }
    bool writing() const { return writerThread_.IsRunning(); }

    // The text of one cell: strings as they are, integers as the JSON writer writes them (without its
    // line end), other numbers and booleans "%.2f", a value equal to 0 "0".
    static std::string CellText(const Json::Value& value);

  private:
    // What the conversion of one message reads of the handler, copied under the lock.
    struct Snapshot {
        std::string folder;
        std::string title;
        std::string path;
    };

    void OnImplComLoaded();
    void OnLocalFuncExit() {}
    int LoginHandle() const;
    void StopWriter();
    void WriteLoop();
    // Converts one message and queues its rows; a message of another shape gives none.
    void QueueMessage(const char* json);
    std::string RowState(const Json::Value& value) const;
    // Each fills `table` and answers the file path the rows go to ("" drops them).
    std::string ConvertInstant(const Json::Value& root, const Snapshot& state, Json::Value& table) const;
    std::string ConvertPeriodic(const Json::Value& root, const Snapshot& state, Json::Value& table) const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IRemoteTrafficFlowStreamSet> stream_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> texts_;
    CDelegateThread writerThread_;
    // Guards the pending list and the folder, title and file paths.
    mutable std::mutex lock_;
    std::condition_variable queued_;
    std::atomic<bool> running_{false};
    std::unique_ptr<ImportMultiFile> writer_;
    std::list<std::pair<std::string, std::string>> pending_;
    std::string folder_;
    std::string title_;
    std::string instantFile_;
    std::atomic<bool> attached_{false};
    std::string periodicFile_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CTrafficFlowDataHandler);
