#pragma once
// Device events and snapshots for the media component: subscribes a device's intelligent events and
// manual snapshots through the device client's JSON-RPC carrier, converts each event of a
// notification for the consumer of its proc type, acknowledges every picture set and fills the
// device's face and work-suit libraries. Fills Partsdeck::ISnapManagerSet once the page has chosen
// "Protocol2". Its device requests run on the device's worker (see CallDevice); its notification
// handling runs on the device SDK's threads.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <json/json.h>

#include "device/SnapSubscription.h"
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ISnapManagerSet.h"
#include "interfaces/NotificationRelay.h"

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
    // The face library's object id of each device, once known; shared with the device requests on
    // the workers, which outlive nothing of this object but it.
    struct FaceObjects {
        std::mutex mutex;
        std::map<int, int> ids;
    };
    // A library request as the device's part sends it: its text and its own copy of the picture.
    struct LibraryRequest {
        Json::Value request;
        std::vector<unsigned char> picture;
    };

    // Runs run(line) for the device and returns its result: on the calling thread where the caller
    // waits by design (or the device client offers no worker); otherwise on the device's worker,
    // waited for off the component thread and answered `queued` on it (the result follows in
    // done(result, loginHeld) there). `failed` when nothing could be queued.
    template <class Result, class Run, class Done>
    Result CallDevice(int deviceID, Run run, Done done, Result queued, Result failed);

    void OnPluginInitialized();
    void OnImplComLoaded();
    void InitEventCodes();

    // Device requests; the static ones are the device's part, on whichever thread the line runs.
    static uint32_t SnapObjectID(Partsdeck::IDeviceLine& line);
    Json::Value SubscriptionFilter(int channel, int procType, bool withClientID);
    // The request without its "object", the snap instance the device's part asks for.
    Json::Value FileProcRequest(const char* method, int channel, int procType);
    std::string GetClientID();
    bool GetLocalAddress(std::string& mac, std::string& ip);
    void AckUpload(int deviceID, const Json::Value& pictureID);
    SnapSubscription& SubscriptionOf(int deviceID);
    // Where a device's subscriptions deliver: its subscription object, until this object goes.
    std::shared_ptr<Partsdeck::NotificationRelay> RelayOf(int deviceID);
    // An attach that failed, or whose login ended, counts no more (unless a detach came meanwhile).
    void OnAttached(int procType, uint64_t detaches, bool attached, bool loginHeld);

    // Face and work-suit libraries.
    static int FaceObjectID(Partsdeck::IDeviceLine& line, FaceObjects& known);
    static LibraryRequest LibraryRequestOf(Json::Value request, const unsigned char* data, int length);
    int SendFaceRequest(int deviceID, bool modify, Json::Value request,
                        const Partsdeck::FaceAppendRecord& record);
    static bool SendLibraryRequest(Partsdeck::IDeviceLine& line, const LibraryRequest& request, char* reply,
                                   int replySize);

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

    std::map<int, std::shared_ptr<Partsdeck::NotificationRelay>> relays_;
    // Per proc type, the detaches so far (component thread).
    std::map<int, uint64_t> detaches_;

    std::shared_ptr<FaceObjects> faceObjects_ = std::make_shared<FaceObjects>();
    // Down once this object went: a completion still on its way changes nothing.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace Sidegate

FOUNDATION_TYPE_NAME(class, Sidegate::CSnapManager);
