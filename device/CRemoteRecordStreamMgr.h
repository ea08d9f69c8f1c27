#pragma once
// Playback streams of recordings on a device: opened by a found record, by a record file from a
// time, or by a time span; steered faster or slower and stopped. The caller holds the play handle
// and owns the delegates the SDK's callbacks call. Fills the "Protocol2" copy of
// Partsdeck::IRemoteFileStreamMgrSet.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IRemoteFileStreamMgrSet.h"
#include "interfaces/types/RecordFileInfo.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace Devlink {

class CRemoteDeviceMgr;
class CRemoteInfoQueryingMgr;

class CRemoteRecordStreamMgr {
  public:
    using DataHandler = Partsdeck::IRemoteFileStreamMgrSet::DataHandler;
    using PositionHandler = Partsdeck::IRemoteFileStreamMgrSet::PositionHandler;

    explicit CRemoteRecordStreamMgr(const ComponentContext* context);
    CRemoteRecordStreamMgr(const CRemoteRecordStreamMgr&) = delete;
    CRemoteRecordStreamMgr& operator=(const CRemoteRecordStreamMgr&) = delete;
    ~CRemoteRecordStreamMgr();

    // Slots of the set.
    int PlayBackByFileInfo(int deviceID, const char* fileInfo, const char* locateTime,
                           const DataHandler* data, const PositionHandler* position, int* ignored);
    int PlayBackByRecordFile(int deviceID, const char* fileInfo, const char* locateTime,
                             const DataHandler* data, const PositionHandler* position, int* error);
    int PlayBackByTime(int deviceID, int channel, const char* fileInfo, const RecordTime* start,
                       const RecordTime* end, const DataHandler* data, const PositionHandler* position,
                       int* ignored);
    bool FastPlayBack(int playHandle);
    bool SlowPlayBack(int playHandle);
    bool FastPlayBackEx(int playHandle, int ignored);
    bool StopPlayBack(int playHandle);
    bool PlayBackLater(const Partsdeck::IRemoteFileStreamMgrSet::PlaybackRequest* request,
                       const Partsdeck::LaterAnswer* answer);

    // The SDK's callbacks; the user value is the caller's delegate. The position delegate's third
    // value is 0, or the masked SDK error of a stream the device broke off (then received = total).
    static void OnPosition(int32_t playHandle, int32_t total, int32_t received, void* user);
    static int32_t OnData(int32_t playHandle, int32_t dataType, const uint8_t* data, int32_t length,
                          void* user);

    // The position within a file of `lengthKiB` at which the locate time lies; false when it lies
    // outside the file's times.
    static bool SeekPosition(const RecordTime& start, const RecordTime& end, const RecordTime& locate,
                             uint32_t lengthKiB, uint32_t& position);

    // The delegates of a stream started later, held by the device client until the stream stops; the
    // SDK's callbacks reach them only once the start was handed over (a block before that is
    // refused, and the SDK offers it again).
    struct LaterHandlers {
        DataHandler data;
        PositionHandler position;
        std::atomic<bool> handedOver{false};
    };
    static void OnLaterPosition(int32_t playHandle, int32_t total, int32_t received, void* user);
    static int32_t OnLaterData(int32_t playHandle, int32_t dataType, const uint8_t* data, int32_t length,
                               void* user);

  private:
    // One start as the SDK call needs it, made from a slot's parameters on the component thread.
    struct PlaybackOrder;
    using SdkLookup = std::function<void*(const char* name)>;  // a name without the "WIRELINK_"

    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    int32_t LoginHandleOf(int deviceID) const;
    bool OrderByFileInfo(int deviceID, const char* fileInfo, const char* locateTime, PlaybackOrder& order);
    bool OrderByRecordFile(int deviceID, const char* fileInfo, const char* locateTime, PlaybackOrder& order);
    bool OrderByTime(int deviceID, int channel, const char* fileInfo, const RecordTime* start,
                     const RecordTime* end, PlaybackOrder& order);
    bool OrderOf(const Partsdeck::IRemoteFileStreamMgrSet::PlaybackRequest& request, PlaybackOrder& order);

    // The start itself (on either thread); error, when given, hears the SDK's refusal.
    static int32_t Play(const PlaybackOrder& order, const SdkLookup& sdk, void* dataUser,
                        WirelinkApi::PlaybackDataCallback onData, void* positionUser,
                        WirelinkApi::PlaybackPosCallback onPosition, int* error);
    SdkLookup ContextLookup() const;

    const ComponentContext* context_;
    Foundation::CSharedPtr<CRemoteInfoQueryingMgr> queryMgr_;
    Foundation::CSharedPtr<CRemoteDeviceMgr> deviceMgr_;
    // The delegates of the streams started later, until they stop.
    std::map<int32_t, std::shared_ptr<LaterHandlers>> laterStreams_;
    // Lowered when the manager goes: a start that comes back after it stops what it got.
    const std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Devlink

FOUNDATION_TYPE_NAME(class, Devlink::CRemoteRecordStreamMgr);
