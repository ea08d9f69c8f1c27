// The smaller service objects of Avcore through their sets and page methods: local HTTP server
// control, error texts, device detection, event sharing, message forwarding and channel file names.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/types/WinEventArgs.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/tests/MediaHost.h"
#include "sdkshelf/sketchlay/SketchlaySim.h"

namespace {

using MediaTesting::MediaHost;

// Runs small service objects with the fixture's own methods in place of the HTTP server, the
// device detection and the players. SetUp binds these methods to delegates of the sets; a call
// from the page or a set ends in one of them, which gives a prepared answer and in some cases
// notes its arguments. Tests compare these notes, the state of the sets and the texts sent to the
// page. The player delegates are bound after StartUp, which would otherwise overwrite them. The
// last two tests check the order in which objects and signals were registered.
class ServiceObjectsTest : public MediaHost {
  protected:
    void SetUp() override {
        MediaHost::SetUp();
        httpSvr_->start.bind(this, &ServiceObjectsTest::StartServer);
        httpSvr_->stop.bind(this, &ServiceObjectsTest::StopServer);
        detector_->StartListen.bind(this, &ServiceObjectsTest::StartListen);
        detector_->StopListen.bind(this, &ServiceObjectsTest::StopListen);
        StartUp();
        // After the player manager filled its set: these two stand for players the test has none of.
        players_->GetPlayChannel.bind(this, &ServiceObjectsTest::PlayChannel);
        players_->GetPlayStreamType.bind(this, &ServiceObjectsTest::PlayStreamType);
    }

    // The service asks for port 0 and takes the answer as the port. Counting up from 8101 lets a
    // test tell a restarted server (8102) from one that was kept.
    int StartServer(const char* ip, int port) {
        starts_.push_back(std::string(ip) + ":" + std::to_string(port));
        return nextPort_++;
    }
    bool StopServer(int port) {
        stops_.push_back(port);
        return stopAnswer_;
    }
    int StartListen(const char* ip, int port, const Partsdeck::IDeviceDetectorSet::Listener* listener) {
        listenCalls_.push_back(std::string(ip) + ":" + std::to_string(port));
        listener_ = *listener;
        return 3;
    }
    bool StopListen(int id) { return id == 3; }
    // Channels count from 0 here and from 1 in file names: player 9 shows as channel1, another
    // player as channel3.
    int PlayChannel(int player) { return player == 9 ? 0 : 2; }
    int PlayStreamType(int) { return streamType_; }

    Json::Value NoParams() { return Json::Value(Json::objectValue); }

    std::vector<std::string> starts_;
    std::vector<int> stops_;
    bool stopAnswer_ = true;
    int nextPort_ = 8101;
    std::vector<std::string> listenCalls_;
    Partsdeck::IDeviceDetectorSet::Listener listener_;
    // In the file names 3 shows as extra2 and 1 as main.
    int streamType_ = 3;
};

// The module's start sets the overlay drawer's text encoding (resolved by module and name).
TEST_F(ServiceObjectsTest, ModuleStartSetsTheOverlayDrawersTextEncoding) {
    auto state = reinterpret_cast<SketchlaySim::GetLibraryStateFn>(
        MediaTesting::Modules().ResolveFunction("Sdkshelf\\Sketchlay", "SKETCH_Sim_GetLibraryState"));
    ASSERT_NE(state, nullptr);
    SketchlaySim::LibraryState library{};
    ASSERT_EQ(state(&library), 1);
    EXPECT_EQ(library.stringEncodeType, 1);
}

TEST_F(ServiceObjectsTest, StartHttpServerTwiceGivesOnePort) {
    const unsigned int port = Result("StartHttpServer", NoParams()).asUInt();
    EXPECT_EQ(port, 8101u);
    // The second start finds the server running and answers its port without calling the delegate,
    // so starts_ holds one entry.
    EXPECT_EQ(Result("StartHttpServer", NoParams()).asUInt(), port);
    EXPECT_EQ(starts_, std::vector<std::string>{"127.0.0.1:0"});
    EXPECT_EQ(httpSvr_->getPort(), port);

    stopAnswer_ = false;  // a refused stop keeps the server, so a later stop tries again
    EXPECT_FALSE(Result("StopHttpServer", NoParams()).asBool());
    EXPECT_EQ(httpSvr_->getPort(), port);
    stopAnswer_ = true;
    // A device logout leaves it (the links it gave the page still work); a stop ends it and the next
    // start starts a new one.
    Json::Value logout;
    logout["deviceID"] = 5;
    Result("LogoutDevice", logout);
    EXPECT_EQ(httpSvr_->getPort(), port);
    EXPECT_TRUE(Result("StopHttpServer", NoParams()).asBool());
    EXPECT_EQ(httpSvr_->getPort(), 0u);
    // With no server left, a stop still answers true but calls nothing: the two entries in stops_
    // are the refused stop and the one that worked.
    EXPECT_TRUE(Result("StopHttpServer", NoParams()).asBool());
    EXPECT_EQ(stops_, (std::vector<int>{8101, 8101}));
    EXPECT_EQ(Result("StartHttpServer", NoParams()).asUInt(), 8102u);
    localFuncExit_.Emit();
    EXPECT_EQ(httpSvr_->getPort(), 0u);
}

TEST_F(ServiceObjectsTest, ErrorTexts) {
    EXPECT_TRUE(errorInfo_->SetLastError("LoginDevice", "x"));
    EXPECT_FALSE(errorInfo_->SetLastError(nullptr, "x"));
    EXPECT_STREQ(errorInfo_->GetLastError("LoginDevice"), "x");
    // An unknown name and a null one both give an empty string, not a null pointer, so callers can
    // use the answer as text.
    EXPECT_STREQ(errorInfo_->GetLastError("other"), "");
    EXPECT_STREQ(errorInfo_->GetLastError(nullptr), "");
    errorInfo_->SetLastError("A", "a");
    errorInfo_->SetLastError("B", "b");
    Json::Value all;
    ASSERT_TRUE(Foundation::ParseJson(errorInfo_->GetAllErrors(), all));
    // Of A, B and LoginDevice the last in sorting order is LoginDevice, so it is the one read here
    // although B was set after it.
    EXPECT_EQ(all["method"], "LoginDevice");  // the name that sorts last
    Json::Value params;
    params["svrName"] = "B";
    EXPECT_EQ(Result("GetLastError", params), "b");
}

TEST_F(ServiceObjectsTest, DeviceDetectionReportsFromTheDeviceClientThread) {
    Json::Value params;
    // An address of 129 characters is turned down with 0 before the delegate is called, which the
    // empty listenCalls_ shows.
    params["svrIP"] = std::string(129, '1');
    params["port"] = 9500;
    EXPECT_EQ(Result("StartDevciceDetection", params).asUInt(), 0u);
    EXPECT_TRUE(listenCalls_.empty());
    params["svrIP"] = "0.0.0.0";
    EXPECT_EQ(Result("StartDevciceDetection", params).asUInt(), 3u);
    ASSERT_FALSE(listener_.empty());
    // The report carries the id that StartListen gave, then address, port and state. The join
    // makes the listener finish before the page texts are read, so the test needs no other wait.
    std::thread sdk([this] { listener_(3, "10.1.0.9", 37777, 1); });
    sdk.join();
    bool seen = false;
    // Other texts may be in the list and need not be JSON, so the event is searched for by name;
    // `seen` catches the case that none came.
    for (const std::string& text : PageTexts()) {
        Json::Value event;
        if (Foundation::ParseJson(text, event) && event["event"] == "DetectedDeviceInfo") {
            EXPECT_EQ(event["params"]["deviceIP"], "10.1.0.9");
            EXPECT_EQ(event["params"]["svrPort"], 37777);
            EXPECT_EQ(event["params"]["state"], 1);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    Json::Value stop;
    stop["id"] = 3;
    EXPECT_TRUE(Result("StopDeviceDetection", stop).asBool());
}

// A handler of the "ptzLocate" group that takes left presses.
class GroupHandler : public Foundation::IWinEventHandler {
  public:
    // Takes the press and raises the shared value, so that the next handler asked can show whether
    // it sees the change. The value as it came is kept first.
    bool AcceptLButtonDown(int, WinEventArgs*, int* value1, int*) override {
        seenValue1 = *value1;
        *value1 += 1;
        return true;
    }
    int OnLButtonDown(WinEventArgs*, int value2) override {
        actions.push_back(value2);
        return 1;
    }
    int seenValue1 = -1;
    std::vector<int> actions;
};

TEST_F(ServiceObjectsTest, EventSharingSkipsTheSenderAndChangesValues) {
    GroupHandler sender, first, second;
    EXPECT_TRUE(eventSharing_->Attach(1, "ptzLocate", &sender));
    EXPECT_TRUE(eventSharing_->Attach(1, "ptzLocate", &first));
    // One handler may be attached twice, and a detach takes away one entry. Had both stayed,
    // `first` would act twice and its list would not be just 20.
    EXPECT_TRUE(eventSharing_->Attach(1, "ptzLocate", &first));
    EXPECT_TRUE(eventSharing_->Attach(1, "ptzLocate", &second));
    EXPECT_TRUE(eventSharing_->Detach(1, "ptzLocate", &first));  // one of the two goes
    EXPECT_FALSE(eventSharing_->Detach(2, "ptzLocate", &first));
    EXPECT_FALSE(eventSharing_->Attach(1, nullptr, &first));
    WinEventArgs event{};
    event.kind = 5;
    // The sender is passed over. `first` sees 10 and makes it 11, then `second` sees 11; the other
    // value, 20, reaches the action unchanged.
    eventSharing_->Dispatch(1, "ptzLocate", &sender, &event, 10, 20);
    EXPECT_TRUE(sender.actions.empty());
    EXPECT_EQ(first.seenValue1, 10);
    EXPECT_EQ(second.seenValue1, 11);  // the first test changed it
    EXPECT_EQ(first.actions, std::vector<int>{20});
    event.kind = 13;
    eventSharing_->Dispatch(1, "ptzLocate", &sender, &event, 0, 0);
    EXPECT_EQ(first.actions.size(), 1u);
}

TEST_F(ServiceObjectsTest, MessagesGoToTheReceiverElseToThePage) {
    struct Receiver {
        bool Take(const char* name, const char* text) {
            got.push_back(std::string(name) + "=" + text);
            return true;
        }
        std::vector<std::string> got;
    } receiver, late;
    const Partsdeck::IMessageForwardingSet::Receiver delegate(&receiver, &Receiver::Take);
    const Partsdeck::IMessageForwardingSet::Receiver lateDelegate(&late, &Receiver::Take);
    EXPECT_TRUE(forwarding_->AddMessageReceiver("SplitMode", &delegate));
    // A name has one receiver: the first stays and the later one is refused, so `late` gets
    // nothing.
    EXPECT_FALSE(forwarding_->AddMessageReceiver("SplitMode", &lateDelegate));
    EXPECT_TRUE(forwarding_->ForwardMessage("SplitMode", "{1}"));
    EXPECT_EQ(receiver.got, std::vector<std::string>{"SplitMode={1}"});
    EXPECT_TRUE(late.got.empty());
    // False tells the caller that no receiver took the message; the text has gone to the page
    // unchanged instead.
    EXPECT_FALSE(forwarding_->ForwardMessage("Other", "page text"));
    const auto texts = PageTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "page text");
    EXPECT_FALSE(forwarding_->ForwardMessage(nullptr, "x"));
}

TEST_F(ServiceObjectsTest, ChannelFileNamesAfterPluginInitialized) {
    struct Device {
        const char* Address(int) { return "fe80::1"; }
    } device;
    deviceManager_->GetDeviceAddress.bind(&device, &Device::Address);
    const FileNameTime time{2024, 12, 1, 23, 5, 0};
    pluginInitialized_.Emit();
    // The colons of fe80::1 become dots, since a colon cannot stand in a Windows file name. Time
    // parts are filled up to two digits: 5 minutes give 05.
    EXPECT_EQ(customerInfo_->MakeFileName(1, 9, &time, "jpg"), "fe80..1-channel1-20241201-230500.jpg");
    Json::Value field;
    field["field"] = "ZORA";
    Result("SetProductField", field);
    // For this product the name starts with the product field instead of the address, the stream
    // type follows the channel, and date and time have no dash between them.
    EXPECT_EQ(customerInfo_->MakeChannelFileName(1, 9, &time, "dav"),
              "ZORA-channel1extra2-20241201230500.dav");
    streamType_ = 1;
    EXPECT_EQ(customerInfo_->MakeChannelFileName(1, 4, &time, "dav"), "ZORA-channel3main-20241201230500.dav");
    field["field"] = "Camera";
    Result("SetProductField", field);
    // Another product field brings back the form with the address, so the choice follows the field
    // as it is now and not as it first was.
    EXPECT_EQ(customerInfo_->MakeChannelFileName(1, 9, &time, "dav"), "fe80..1-channel1-20241201-230500.dav");
}

// The component's service objects, in the order they must come to life for every plugin.
const std::vector<std::string> kObjectOrder = {
    "CPageWorker",
    "CAutoFocusInfoPulisher",
    "CAutoMultiVideoConcat",
    "CAutoMultiVideoJoin",
    "CBinocularHeatmapOP",
    "CCalibrateCheckMapCtrl",
    "CCertificateCtrl",
    "CCustomerInfor",
    "CCXImageOpt",
    "CDepthFieldInfoPulisher",
    "CDeviceDetectorMgr",
    "CDeviceMgr",
    "CErrorInfoMgr",
    "CEventConcurrencyMgr",
    "CFocusAssistCtrl",
    "CGrabFromDevCtrl",
    "CGridShapeDisplay",
    "CHTTPServer",
    "CHumanFlowQueryServer",
    "CInforLabelingOPCtrl",
    "CJpegDec",
    "CKeepRegionOPCtrl",
    "CLocalEnlargeCtrl",
    "CLocalFocusCtrl",
    "CLocalPlayerMrg",
    "CLocalServerCtrl",
    "CLogOnlineBackUp",
    "CManualCalibrationCtrl",
    "CManualLocateCtrl",
    "CMeasureDistance",
    "CMemoryDrawMgr",
    "CMessageForwardingMgr",
    "CMultiChannelSpecialImpl",
    "CMultiPtzLocate",
    "CMultiSuperGridCtrl",
    "CMultiTrackAudioCtrl",
    "CMultiVideoDisplay",
    "CPicturePlayerCtrl",
    "CPipVideoWindowCtrl",
    "CPlayerCloseCtrl",
    "CPlayerMgr",
    "CPTZControl",
    "CPTZLocate",
    "CRandomPointTemper",
    "CReactAreaSelector",
    "CRealtimeStreamPlayerMgr",
    "CRecordVideoCtrl",
    "CRegionClipper",
    "CRemoteFileInforInquiryMgr",
    "CRemoteRecordPlaybackCtrl",
    "CRootWindow",
    "CSerialGrabCtrl",
    "CSingleGrabCtrl",
    "CSnapSet",
    "CSteroCalbrationCtrl",
    "CSuperRegionOPCtrl",
    "CTimer",
    "CTrafficCloseVideoCtrl",
    "CTrafficFlowCtrl",
    "CTrafficFlowDataHandler",
    "CTrafficSnapshotCtrl",
    "CTransComConfig",
    "CTranslationTable",
    "CVideoAudioCtrl",
    "CVideoWidgetConfig",
    "CVoiceIntercomCtrl",
    "CWatermark",
    "CWinEventManager",
    "CWorkSuitCompare",
    "CSplitModeCtrl",
    "CRadarCoordinateCtrl",
    "CRadarDataManager",
    "CRadarGarrisonAreasConfig",
    "CRadarLiveCtrl",
    "CRadarManualLocate",
    "CRadarMapCalibration",
    "CRadarMapClippingBox",
    "CRadarPixelLineCtrl",
    "CRadarPtzCalibrationCtrl",
    "CActiveLevelMap",
    "CAIHeatMapCtrl",
    "CCrowdDistriCtrl",
    "CHeatMapCtrl",
    "CRadarHeatMapCtrl",
    "CShapeEleCtrl",
    "CElevatorAccessControl",
    "CIVSFrameAnalyCtrl",
    "CCGIDownloadRemoteRecordCtrl",
    "CDownloadMgr",
    "CDownloadMultiRecordCtrl",
    "CDownloadRemotePictureCtrl",
    "CDownloadRemoteRecordCtrl",
    "CLinkRequest",
    "CReportMakerCtrl",
    "CImageOverlapMgr",
    "CEnlargePointOPCtrl",
    "CConfigExportRequest",
    "CConfigImportRequest",
    "CAutoCalibration",
    "CQXRAutoCalibration",
    "CInfoOverLapCtrl",
    "COSDPlusCtrl",
    "COSDSvacCtrl",
    "CGPSvCameraCalibration",
    "CTIFFCalibrateCtrl",
    "CResolutionFraudProcessor",
    "CMediaRenderCtrl",
    "CVideoFileTransManager",
    "ClibrarySamplesMgr",
    "CLocalFileSegmentPlayerMgr",
    "CMisreportObjectsFilter",
    "CObjectsIDSelectorMgr",
    "CTrackObjectsExtractorMgr",
    "CIntelligentDrawInforPublisherMgr",
    "CVisibleDecodeDataPublisherMgr",
};

TEST_F(ServiceObjectsTest, EveryObjectIsMadeInItsPlace) {
    std::vector<std::string> made;
    for (const std::string& typeName : registeredObjects_) {
        // Cuts a registered type name down to the bare class name: "class Avcore::CTimer" loses
        // the part up to the last space, then the part up to the last double colon, and CTimer is
        // left. A name with neither is taken whole.
        const std::size_t space = typeName.rfind(' ');
        const std::string qualified = space == std::string::npos ? typeName : typeName.substr(space + 1);
        const std::size_t colons = qualified.rfind("::");
        made.push_back(colons == std::string::npos ? qualified : qualified.substr(colons + 2));
    }
    // Compares count, order and spelling at once: an object added, dropped or moved needs the same
    // change in kObjectOrder.
    EXPECT_EQ(made, kObjectOrder);
}

TEST_F(ServiceObjectsTest, LoadersRunInTheirListedOrder) {
    // Gives the place of the first registration under that name, or -1 when there is none. As -1
    // is lower than any place, a check for 0 or more shows that a signal is there.
    auto at = [this](const char* name) {
        for (std::size_t i = 0; i < registeredSignals_.size(); ++i) {
            if (registeredSignals_[i] == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    // CCustomerInfor is made before CDeviceMgr.
    ASSERT_GE(at("ProductTypePublishingSignal"), 0);
    ASSERT_GE(at("RemoteDeviceReconnectSignal"), 0);
    EXPECT_LT(at("WebTypeSignal"), at("RemoteDeviceDisconnectSignal"));
    // The + 1 asks for direct neighbours: a signal registered between the two fails the test.
    EXPECT_EQ(at("RemoteDeviceReconnectSignal"), at("RemoteDeviceDisconnectSignal") + 1);
}

}  // namespace
