#pragma once
// Talkback from the page: starts and stops two-way audio per device through a talkback session of
// that device, sets the device's talk transfer mode, and reports talkback faults of other components
// to the page ("VoiceIntercomException", slot 2 of Partsdeck::IVoiceIntercomCtrlSet).
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IIntercomConnectionMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LaterCalls.h"
#include "media/players/PostWhileAlive.h"
#include "media/ptz/CTalkbackSession.h"

namespace Avcore {

class CVoiceIntercomCtrl {
  public:
    // The operator of the fixed-parameter starts, and their audio format.
    static constexpr const char* kCodec = "G.711A";
    static constexpr int kSampleRate = 8000;
    static constexpr int kBitsPerSample = 16;
    // Longest codec text "ControlIntercom" takes.
    static constexpr size_t kMaxEncodeLength = 100;

    explicit CVoiceIntercomCtrl(const ComponentContext* context);
    CVoiceIntercomCtrl(const CVoiceIntercomCtrl&) = delete;
    CVoiceIntercomCtrl& operator=(const CVoiceIntercomCtrl&) = delete;
    ~CVoiceIntercomCtrl();

    // Page methods.
    bool OpenVoiceTalkOnPort(unsigned int deviceID, int port);
    int ControlIntercom(int sampleRate, int depth, const char* encode, bool enable);
    bool StopIntercom(unsigned int deviceID);
    unsigned int StartIntercom(unsigned int deviceID);
    bool CloseVoiceTalk(unsigned int deviceID);
    bool SetTransferMode(unsigned int deviceID, bool transferMode);
    bool OpenVoiceTalk(unsigned int deviceID);
    bool OpenVoiceTalkWithCodec(unsigned int deviceID, int sampleRate, int depth, const char* encode);

    // Slot 2 of Partsdeck::IVoiceIntercomCtrlSet; any thread.
    void ReportVoiceIntercomException(unsigned int deviceId, int channel, int error);

    // For tests and diagnostics: the session of a device, null when none.
    const CTalkbackSession* SessionOf(unsigned int deviceId) const;

  private:
    void OnImplComLoaded();
    void OnRemoteComExit();
    void OnInterfaceInstantiation();
    void OnRemoteDeviceLogout(unsigned int deviceId);

    CTalkbackSession& SessionFor(unsigned int deviceId);
    int PortOf(unsigned int deviceId);
    unsigned int StartSession(unsigned int deviceId, const std::string& codec, int sampleRate, int bits);
    // The later sibling of a page method (Body), with the call's id last; asBool for one answering
    // true or false.
    template <auto Body, bool asBool, class... A>
    void Later(A... args, int id);
    const char* ProtocolName();
    Partsdeck::IIntercomConnectionMgrSet* IntercomSet();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    std::map<unsigned int, std::unique_ptr<CTalkbackSession>> sessions_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IIntercomConnectionMgrSet> intercom_;
    std::string intercomProtocol_;
    LivenessFlag alive_ = MakeLivenessFlag();
    LaterCalls later_{&context_};
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CVoiceIntercomCtrl);
