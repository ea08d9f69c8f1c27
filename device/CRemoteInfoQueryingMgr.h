#pragma once
// Record searches on a device through the device SDK: the record calendar of a month, paged queries
// answered as JSON, and the SDK's find-handle search. Keeps every record a paged query found, so that
// playback can open it by (query id, file index). Fills the "Protocol2" copy of
// Partsdeck::IRemoteInfoQueryingSet.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/RecordQuery.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IRemoteInfoQueryingSet.h"
#include "interfaces/types/RecordFileInfo.h"

namespace Devlink {

class CRemoteDeviceMgr;
struct DeviceRecord;

class CRemoteInfoQueryingMgr {
  public:
    static constexpr int kBatchRecords = 16;

    explicit CRemoteInfoQueryingMgr(const ComponentContext* context);
    CRemoteInfoQueryingMgr(const CRemoteInfoQueryingMgr&) = delete;
    CRemoteInfoQueryingMgr& operator=(const CRemoteInfoQueryingMgr&) = delete;
    ~CRemoteInfoQueryingMgr();

    // Slots of the set.
    const char* QueryRecordStatus(int deviceID, int channel, int recordType, int year, int month,
                                  const char* card);
    bool QueryRecordStatusLater(int deviceID, int channel, int recordType, int year, int month,
                                const char* card, const Partsdeck::LaterAnswer* answer);
    int StartRecordQuery(int deviceID, int channel, int streamType, int recordType, const char* start,
                         const char* end, const char* card);
    const char* FindNextToJson(int queryID, int count);
    bool FindNextToJsonLater(int queryID, int count, const Partsdeck::LaterAnswer* answer);
    bool QuickQueryRecordFile(int queryID, RecordFileInfo* buffer, int* count);
    bool CancelQuery(int queryID);
    int FindFile(int deviceID, int kind, void* condition, int waitMs, int* error);
    bool FindClose(int findHandle);
    bool GetTotalFileCount(int findHandle, int* total, int waitMs, int* error);
    bool SetFindingJumpOption(int findHandle, void* option, int waitMs, int* error);
    int FindNextFile(int findHandle, int count, void* buffer, int bufferSize, int waitMs, int* error);

    // For the playback streams: a record of a query's found list.
    bool GetFoundRecord(int queryID, int fileIndex, RecordFileInfo& record) const;

  private:
    // A started query and where its next batch continues; a batch on a worker moves it too.
    struct OpenQuery {
        std::mutex mutex;
        RecordQuery query;
    };
    struct Batch {
        bool ok = false;
        int count = 0;
        RecordFileInfo records[kBatchRecords];
    };
    using SdkLookup = std::function<void*(const char* name)>;  // a name without the "WIRELINK_"
    // The next batch of the query on the device (either thread), its cursor moved past it.
    // The calendar text of a month ("0" when the device refuses).
    static std::string Calendar(const SdkLookup& sdk, int32_t login, int channel, int recordType, int year,
                                int month, const std::string& card);
    static Batch NextBatch(OpenQuery& open, const SdkLookup& sdk, bool sameLogin);
    static bool RunQuery(const RecordQuery& query, const SdkLookup& sdk, RecordFileInfo* buffer, int* count);
    // The batch as the page's JSON text, its records kept for playback.
    std::string Absorb(int32_t queryID, int32_t channel, const Batch& batch);
    SdkLookup ContextLookup() const;
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    int MaskedLastError() const;
    DeviceRecord* LoggedInDevice(int deviceID) const;

    const ComponentContext* context_;
    int32_t queryCounter_ = 0;
    std::map<int32_t, std::shared_ptr<OpenQuery>> queries_;
    std::map<int32_t, std::vector<RecordFileInfo>> foundRecords_;
    std::string resultText_;
    Foundation::CSharedPtr<CRemoteDeviceMgr> deviceMgr_;
    // Lowered when the manager goes: a batch that comes back after it answers nobody.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CRemoteInfoQueryingMgr);
