/*
 * Checks the loaded client from outside: which objects it puts in the registry, which slots of the
 * empty interface sets it binds, and which calls reach the simulated SDK. The fixture has run
 * init_ and load_ before a test body starts, so registration can be checked at once. The sets fill
 * later, in stages set off by the host signals; StartUp emits these in order and sets the protocol
 * name just before the last. Tests that need one stage emit its signal themselves.
 */
#include <string>
#include <vector>

#include "device/tests/DevlinkHost.h"

namespace {

using DevlinkTesting::DevlinkHost;

class DevlinkModuleTest : public DevlinkHost {};

TEST_F(DevlinkModuleTest, LoadingRegistersTheObjectsUnderProtocol2) {
    for (const char* type : {"class Devlink::CDeviceDectorMgr", "class Devlink::CPTZControl",
                             "class Devlink::CRealtimeStreamMgr", "class Devlink::CRemoteComSerialMgr",
                             "class Devlink::CRemoteDeviceMgr", "class Devlink::CRemoteFileDownloadMgr",
                             "class Devlink::CRemoteFileManager", "class Devlink::CRemoteInfoQueryingMgr",
                             "class Devlink::CRemoteRecordStreamMgr"}) {
        EXPECT_TRUE(registries_.Interfaces().HasInterface("Protocol2", type)) << type;
        EXPECT_FALSE(registries_.Interfaces().HasInterface("", type)) << type;
    }
    // The intercom manager is the exception: it sits under the empty name, although its set is
    // registered under Protocol2.
    EXPECT_TRUE(registries_.Interfaces().HasInterface("", "class Devlink::CIntercomManager"));
    EXPECT_FALSE(registries_.Interfaces().HasInterface("Protocol2", "class Devlink::CIntercomManager"));
    EXPECT_NE(CallLog().find("WIRELINK_InitEx version=22"), std::string::npos);
    EXPECT_NE(CallLog().find("WIRELINK_SetNetworkParam values=0,3000,2,0,0,2097152,5000,8000,0,0,0,0"),
              std::string::npos);
    EXPECT_NE(CallLog().find("WIRELINK_SetAutoReconnect"), std::string::npos);
}

TEST_F(DevlinkModuleTest, SetsStayEmptyUntilTheirSignals) {
    // AllEmpty compares the raw bytes of the set with zero, so one bound slot anywhere in it would
    // show.
    EXPECT_TRUE(AllEmpty(*streamSet_));
    EXPECT_TRUE(AllEmpty(*deviceSet_));
    interfaceInstantiation_.Emit();
    EXPECT_FALSE(streamSet_->StartRealPlay.empty());
    EXPECT_FALSE(streamSet_->StopRealPlay.empty());
    EXPECT_FALSE(streamSet_->GetFlux.empty());
    EXPECT_TRUE(streamSet_->SetCacheLevel.empty());
    EXPECT_TRUE(AllEmpty(*deviceSet_));
}

TEST_F(DevlinkModuleTest, DeviceBoundSetsFillOnlyForProtocol2) {
    StartUp("Protocol3");
    EXPECT_TRUE(AllEmpty(*deviceSet_));
    EXPECT_TRUE(AllEmpty(*detectorSet_));
    EXPECT_TRUE(AllEmpty(*ptzSet_));
    EXPECT_TRUE(AllEmpty(*fileSet_));
    // Filled on instantiation whatever the protocol.
    EXPECT_FALSE(querySet_->StartRecordQuery.empty());
    EXPECT_FALSE(querySet_->FindNextToJsonLater.empty());
    EXPECT_FALSE(playbackSet_->StopPlayBack.empty());
    EXPECT_FALSE(downloadSet_->StopDownload.empty());
    EXPECT_FALSE(intercomSet_->StartTalk.empty());
    EXPECT_TRUE(intercomSet_->Slot3.empty());
    EXPECT_FALSE(serialSet_->SendData.empty());
    // Only the last signal is repeated: the name is asked for again at this emission, so a set
    // left empty under Protocol3 can still fill in the same run.
    protocol_ = "Protocol2";
    pluginInitialized_.Emit();
    EXPECT_FALSE(deviceSet_->AddDevice.empty());
    EXPECT_FALSE(deviceSet_->HasRightOf.empty());
    EXPECT_FALSE(deviceSet_->ConnectStateSignal.empty());
    EXPECT_FALSE(deviceSet_->ConnectLostSignal.empty());
    EXPECT_FALSE(deviceSet_->PostDeviceCall.empty());
    EXPECT_FALSE(deviceSet_->LoginDeviceLater.empty());
    EXPECT_FALSE(deviceSet_->LogoutDeviceLater.empty());
    EXPECT_TRUE(deviceSet_->Slot20.empty());
    EXPECT_TRUE(deviceSet_->SetConnectToken.empty());
    EXPECT_FALSE(detectorSet_->StartListen.empty());
    EXPECT_FALSE(ptzSet_->StopTour.empty());
    EXPECT_FALSE(ptzSet_->ReleaseDevice.empty());
    EXPECT_TRUE(ptzSet_->GetPresetName.empty());
    EXPECT_FALSE(fileSet_->SubcontractUploadFile.empty());
}

TEST_F(DevlinkModuleTest, ProtocolNameMustMatchWithItsTerminator) {
    // Protocol20 begins with the nine characters of Protocol2, so a comparison that stopped before
    // the terminator would accept it and fill the set.
    StartUp("Protocol20");
    EXPECT_TRUE(AllEmpty(*deviceSet_));
    // protocol_ still reads Protocol20 here, so the fill follows the name the signal carries.
    manualSwitch_.Emit("Protocol2");
    EXPECT_FALSE(deviceSet_->AddDevice.empty());
    EXPECT_TRUE(AllEmpty(*detectorSet_)) << "the manual switch fills only the device manager's set";
}

TEST_F(DevlinkModuleTest, ClearModuleReleasesTheSdk) {
    clear_(&context_);
    const std::string log = CallLog();
    EXPECT_NE(log.find("WIRELINK_SetDVRMessCallBack"), std::string::npos);
    EXPECT_NE(log.find("WIRELINK_Cleanup"), std::string::npos);
    // Set the SDK up again for the fixture's own clearing.
    ASSERT_TRUE(init_(&context_));
}

}  // namespace

namespace {

struct PageTexts {
    std::vector<std::string> texts;
    // A null text is kept as an empty string, so that such a call still shows in texts.
    void Send(const char* text) { texts.emplace_back(text == nullptr ? "" : text); }
};

TEST_F(DevlinkModuleTest, ALostConnectionKeepsTheLoginAndTheDeviceClientSendsNoPageText) {
    PageTexts page;
    context_.SendPageText.bind(&page, &PageTexts::Send);
    // SetUp ran init_ before page was bound, so it runs again with SendPageText in place.
    ASSERT_TRUE(init_(&context_));
    StartUp("Protocol2");
    const int id = LoginFirstDevice();
    auto drop = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_DropDevice)>("WIRELINK_Sim_DropDevice");
    auto idle = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_WaitEventsIdle)>("WIRELINK_Sim_WaitEventsIdle");
    ASSERT_EQ(drop("10.1.0.5", 37777), 1);
    // The drop is reported on the SDK's event thread; without this wait the check below could pass
    // just because no report had come yet.
    ASSERT_EQ(idle(2000), 1);
    EXPECT_TRUE(page.texts.empty());
    EXPECT_TRUE(deviceSet_->HasRightOf(id, "Monitor_01")) << "the login and its rights stay";
    char reply[256];
    EXPECT_FALSE(deviceSet_->TransmitInfoOf(id, R"({"method":"magicBox.getSerialNo"})", reply, 255, 0));
}

}  // namespace
