#pragma once
// Device events and snapshots for the media component: subscribes a device's intelligent events and
// manual snapshots through the device client's JSON-RPC carrier, converts each event of a
// notification for the consumer of its proc type, acknowledges every picture set and fills the
// device's face and work-suit libraries. Fills Partsdeck::ISnapManagerSet once the page has chosen
// "Protocol2".
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <json/json.h>

#include "device/SnapSubscription.h"
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ISnapManagerSet.h"

namespace Sidegate {

class CSnapManager {
  public:
    using SnapConsumer = Partsdeck::ISnapManagerSet::SnapConsumer;
    // (event index, notification root, picture attachment, attachment length)
    using Converter = fastdelegate::FastDelegate4<int, const Json::Value&, const unsigned char*, int>;

    // Proc types: the intelligent-event and the manual-snapshot subscription.
    static constexpr int kEventProc = 1;
    static constexpr int kManualSnapProc = 517;

    explicit CSnapManager(const ComponentContext* context);
    CSnapManager(const CSnapManager&) = delete;
    CSnapManager& operator=(const CSnapManager&) = delete;
    ~CSnapManager();

    // Slots of the set.
    int AttachSnap(int deviceID, int channel, int procType, int reserved, const SnapConsumer* consumer);
    bool DetachSnap(int deviceID, int channel, int procType);
    int AppendFaces(int deviceID, const Partsdeck::FaceAppendRecord* record, void* output, int waitMs);
    bool Snapshot(int deviceID, int channel, int times);
    int AppendWorkSuits(int deviceID, const Partsdeck::WorkSuitAppendRecord* record, void* output,
                        int waitMs);
    bool SetStoreFilterType(const char* code, bool passThrough);

    // A notification of a subscription of the device: (JSON text, picture attachment, its length).
    void OnSnapEvent(int deviceID, const char* text, const char* picture, int length);

  private:
    struct ConsumerEntry {
        SnapConsumer consumer;
        int subscriptions;  // AttachSnap calls not yet detached
    };

    void OnPluginInitialized();
    void OnImplComLoaded();
    void InitEventCodes();

    // Device requests.
    uint32_t GetSnapObjectID(int deviceID);
    Json::Value SubscriptionFilter(int channel, int procType, bool withClientID);
    Json::Value FileProcRequest(int deviceID, const char* method, int channel, int procType);
    std::string GetClientID();
    bool GetLocalAddress(std::string& mac, std::string& ip);
    void AckUpload(int deviceID, const Json::Value& pictureID);
    SnapSubscription& SubscriptionOf(int deviceID);

    // Face and work-suit libraries.
    int GetFaceObjectID(int deviceID);
    int ModifyFace(const Partsdeck::FaceAppendRecord* record, int deviceID);
    int SendFaceRequest(int deviceID, const Json::Value& request, const Partsdeck::FaceAppendRecord& record);
    bool SendLibraryRequest(int deviceID, const Json::Value& request, const unsigned char* data, int length,
                            char* reply, int replySize);

    // Delivery.
    // True when the notification is past the bound: refused with a line and acknowledged.
    bool RefuseOversized(int deviceID, std::string_view text);
    bool FindConverter(const std::string& code, Converter& converter);
    SnapConsumer ConsumerOf(int procType);
    void Deliver(int procType, int alarmType, const void* data, const unsigned char* picture, int length);

    // Converters.
    void ConvertGenericEvent(int eventIndex, const Json::Value& root, const unsigned char* picture,
                             int length);
    void ConvertManualSnap(const Json::Value& root, const unsigned char* picture, int length);
    void ConvertTrafficJunction(int eventIndex, const Json::Value& root, const unsigned char* picture,
                                int length);
    void ConvertVehicleInRoute(int eventIndex, const Json::Value& root, const unsigned char* picture,
                               int length);
    void ConvertFaceRecognition(int eventIndex, const Json::Value& root, const unsigned char* picture,
                                int length);
    void ConvertFaceDetection(int eventIndex, const Json::Value& root, const unsigned char* picture,
                              int length);
    void ConvertNonMotorRetrograde(int eventIndex, const Json::Value& root, const unsigned char* picture,
                                   int length);
    void ConvertNonMotorEvent(int eventIndex, const Json::Value& root, const unsigned char* picture,
                              int length);
    void ConvertHumanTrait(int eventIndex, const Json::Value& root, const unsigned char* picture, int length);
    void ConvertClassroomBehavior(int eventIndex, const Json::Value& root, const unsigned char* picture,
                                  int length);

    const ComponentContext* context_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> deviceSet_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerSet_;

    // Guards the two converter tables; held only for a lookup or a switch.
    std::mutex tableMutex_;
    std::map<std::string, Converter> eventConverterTable_;
    std::map<std::string, Converter> savedConverterTable_;

    // Changed by AttachSnap and DetachSnap, read by deliveries on the device SDK's threads.
    std::mutex consumerMutex_;
    std::map<int, ConsumerEntry> consumerTable_;
    // One subscription object per device, kept while this object lives: the device client may hold
    // its delegate for as long as a subscription exists.
    std::map<int, std::unique_ptr<SnapSubscription>> subscriptions_;

    // The face library's object id of each device, once known.
    std::mutex faceMutex_;
    std::map<int, int> faceObjectIDs_;
};

}  // namespace Sidegate

FOUNDATION_TYPE_NAME(class, Sidegate::CSnapManager);
