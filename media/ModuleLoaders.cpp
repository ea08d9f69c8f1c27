// What Avcore puts in its registrar while it loads: one loader per service class, in the order the
// objects must come to life for every plugin (that order is also the order in which they connect to
// host signals and register page methods). The full list is kept here as one table; each class
// takes its place in it when it is built, and a class whose loader writes the creation log line
// uses LoadLogged. The init callbacks of the play library's file-name encoding and the overlay
// drawer's string encoding come right after the loaders of CPlayerMgr and CIVSFrameAnalyCtrl.
#include "framework/ImplObjectLoader.h"
#include "framework/LogWriter.h"
#include "framework/ModuleRegistrar.h"
#include "media/analytics/CAIHeatMapCtrl.h"
#include "media/analytics/CActiveLevelMap.h"
#include "media/analytics/CCrowdDistriCtrl.h"
#include "media/analytics/CHeatMapCtrl.h"
#include "media/analytics/CReportMakerCtrl.h"
#include "media/analytics/CShapeEleCtrl.h"
#include "media/analytics/CTrafficCloseVideoCtrl.h"
#include "media/analytics/CTrafficFlowCtrl.h"
#include "media/analytics/CTrafficFlowDataHandler.h"
#include "media/analytics/CTrafficSnapshotCtrl.h"
#include "media/analytics/CTrafficSubscribeDataStore.h"
#include "media/analytics/radar/CRadarCoordinateCtrl.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/analytics/radar/CRadarGarrisonAreasConfig.h"
#include "media/analytics/radar/CRadarHeatMapCtrl.h"
#include "media/analytics/radar/CRadarLiveCtrl.h"
#include "media/analytics/radar/CRadarManualLocate.h"
#include "media/analytics/radar/CRadarMapCalibration.h"
#include "media/analytics/radar/CRadarMapClippingBox.h"
#include "media/analytics/radar/CRadarPixelLineCtrl.h"
#include "media/analytics/radar/CRadarPtzCalibrationCtrl.h"
#include "media/calibration/CAutoCalibration.h"
#include "media/calibration/CAutoFocusInfoPulisher.h"
#include "media/calibration/CAutoMultiVideoConcat.h"
#include "media/calibration/CAutoMultiVideoJoin.h"
#include "media/calibration/CBinocularHeatmapOP.h"
#include "media/calibration/CCalibrateCheckMapCtrl.h"
#include "media/calibration/CDepthFieldInfoPulisher.h"
#include "media/calibration/CFocusAssistCtrl.h"
#include "media/calibration/CGPSvCameraCalibration.h"
#include "media/calibration/CLocalFocusCtrl.h"
#include "media/calibration/CManualCalibrationCtrl.h"
#include "media/calibration/CManualLocateCtrl.h"
#include "media/calibration/CMeasureDistance.h"
#include "media/calibration/CMultiPtzLocate.h"
#include "media/calibration/CQXRAutoCalibration.h"
#include "media/calibration/CResolutionFraudProcessor.h"
#include "media/calibration/CTIFFCalibrateCtrl.h"
#include "media/core/CCXImageOpt.h"
#include "media/core/CCertificateCtrl.h"
#include "media/core/CCustomerInfor.h"
#include "media/core/CDeviceDetectorMgr.h"
#include "media/core/CDeviceMgr.h"
#include "media/core/CErrorInfoMgr.h"
#include "media/core/CEventConcurrencyMgr.h"
#include "media/core/CHTTPServer.h"
#include "media/core/CHumanFlowQueryServer.h"
#include "media/core/CJpegDec.h"
#include "media/core/CLogOnlineBackUp.h"
#include "media/core/CMessageForwardingMgr.h"
#include "media/core/CMultiChannelSpecialImpl.h"
#include "media/core/CPageWorker.h"
#include "media/core/OverlayDrawer.h"
#include "media/events/CElevatorAccessControl.h"
#include "media/events/CGrabFromDevCtrl.h"
#include "media/events/CIVSFrameAnalyCtrl.h"
#include "media/events/CIntelligentDrawInforPublisherMgr.h"
#include "media/events/CLocalFileSegmentPlayerMgr.h"
#include "media/events/CLocalServerCtrl.h"
#include "media/events/CMisreportObjectsFilter.h"
#include "media/events/CObjectsIDSelectorMgr.h"
#include "media/events/CTrackObjectsExtractorMgr.h"
#include "media/overlays/CEnlargePointOPCtrl.h"
#include "media/overlays/CGridShapeDisplay.h"
#include "media/overlays/CImageOverlapMgr.h"
#include "media/overlays/CInfoOverLapCtrl.h"
#include "media/overlays/CInforLabelingOPCtrl.h"
#include "media/overlays/CKeepRegionOPCtrl.h"
#include "media/overlays/CLocalEnlargeCtrl.h"
#include "media/overlays/CMediaRenderCtrl.h"
#include "media/overlays/CMemoryDrawMgr.h"
#include "media/overlays/CMultiSuperGridCtrl.h"
#include "media/overlays/COSDPlusCtrl.h"
#include "media/overlays/COSDSvacCtrl.h"
#include "media/overlays/CPipVideoWindowCtrl.h"
#include "media/players/CLocalPlayerMrg.h"
#include "media/players/CMultiTrackAudioCtrl.h"
#include "media/players/CMultiVideoDisplay.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "media/players/CPlayerCloseCtrl.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/CRealtimeStreamPlayerMgr.h"
#include "media/players/CRootWindow.h"
#include "media/players/CSplitModeCtrl.h"
#include "media/players/CTimer.h"
#include "media/players/CTranslationTable.h"
#include "media/players/CVideoAudioCtrl.h"
#include "media/players/CVisibleDecodeDataPublisherMgr.h"
#include "media/players/CWinEventManager.h"
#include "media/ptz/CConfigExportRequest.h"
#include "media/ptz/CConfigImportRequest.h"
#include "media/ptz/CPTZControl.h"
#include "media/ptz/CPTZLocate.h"
#include "media/ptz/CRandomPointTemper.h"
#include "media/ptz/CReactAreaSelector.h"
#include "media/ptz/CRegionClipper.h"
#include "media/ptz/CSteroCalbrationCtrl.h"
#include "media/ptz/CSuperRegionOPCtrl.h"
#include "media/ptz/CTransComConfig.h"
#include "media/ptz/CVideoWidgetConfig.h"
#include "media/ptz/CVoiceIntercomCtrl.h"
#include "media/ptz/CWorkSuitCompare.h"
#include "media/ptz/ClibrarySamplesMgr.h"
#include "media/recording/CCGIDownloadRemoteRecordCtrl.h"
#include "media/recording/CDownloadMgr.h"
#include "media/recording/CDownloadMultiRecordCtrl.h"
#include "media/recording/CDownloadRemotePictureCtrl.h"
#include "media/recording/CDownloadRemoteRecordCtrl.h"
#include "media/recording/CLinkRequestCtrl.h"
#include "media/recording/CRecordVideoCtrl.h"
#include "media/recording/CRemoteFileInforInquiryMgr.h"
#include "media/recording/CRemoteRecordPlaybackCtrl.h"
#include "media/recording/CSerialGrabCtrl.h"
#include "media/recording/CSingleGrabCtrl.h"
#include "media/recording/CSnapSet.h"
#include "media/recording/CVideoFileTransManager.h"
#include "media/recording/CWatermark.h"

namespace Avcore {

namespace {

using Foundation::LoadImplObject;

// Wraps the plain loader with one log line. It has the parameters a table row's loader needs, so a
// row switches between logged and plain loading by naming LoadLogged<T> or LoadImplObject<T>, with
// no other change. Taking its address in kLoaders instantiates it for that class, which is why the
// class's full header must be included above.
template <class T>
void LoadLogged(const ComponentContext* context, const char* objectName) {
    // Written before the object is built, so the line is in the log even when the load after it
    // does not finish. The text, file and line number are the same for every T, because __LINE__
    // is fixed where the template is written. The entry therefore marks that a logged load began
    // but not which class it was for; two logged rows in a row, such as CEventConcurrencyMgr and
    // CFocusAssistCtrl, give two like entries.
    Foundation::WriteLogLevel1("Avcore", "CreateSvrObject", __FILE__, __LINE__, "Avcore::CreateSvrObject");
    // The caller's objectName goes through unchanged, so a logged class is loaded with the same
    // arguments as a plain one.
    LoadImplObject<T>(context, objectName);
}

// The link downloads are registered under the type name of their requests.
void LoadLinkRequests(const ComponentContext* context, const char*) {
    // The new controller goes straight into a shared pointer, so no raw pointer to it is left over
    // to delete if a later step throws. The loader's second parameter has no name because the key
    // below takes the place of the object name handed in.
    Foundation::CSharedPtr<CLinkRequestCtrl> object(new CLinkRequestCtrl(context));
    // What is wrapped is the CSharedPtr<CLinkRequestCtrl>, not a bare pointer. Code that unwraps
    // the holder deals with that exact pointer type, though the key names another class.
    Foundation::Any holder(object);
    // The key comes from CLinkRequest while the object is a CLinkRequestCtrl, so a lookup has to
    // use the request's type name; one made with the controller's name would not match this key.
    // The holder is a local passed by address, so that address is good only until this function
    // returns.
    Foundation::RegisterImplObject(context, Foundation::TypeNameKey<CLinkRequest>(), &holder);
}

// One row of the load table. Rows are filled by position as {loader, callback}, so the two fields
// must keep this order. Keeping the callback in the same row as its loader ties the two together:
// moving a row moves both, and the callback is still added directly after its own loader.
struct LoaderEntry {
    // A plain function address, such as &LoadImplObject<CTimer> or &LoadLogged<CHeatMapCtrl>.
    // Storing it builds nothing; the object comes to life only when the loader is called with a
    // context. RegisterModule also accepts null here, for a row that would bring only a callback.
    ModuleRegistrar::Loader loader;
    ModuleRegistrar::Callback initCallback;  // added right after the loader, or null
};

// clang-format off
const LoaderEntry kLoaders[] = {
    // First: the page's worker, which the others find by its type name.
    {&LoadImplObject<CPageWorker>, nullptr},
    {&LoadImplObject<CAutoFocusInfoPulisher>, nullptr},
    {&LoadImplObject<CAutoMultiVideoConcat>, nullptr},
    {&LoadImplObject<CAutoMultiVideoJoin>, nullptr},
    {&LoadImplObject<CBinocularHeatmapOP>, nullptr},
    {&LoadImplObject<CCalibrateCheckMapCtrl>, nullptr},
    {&LoadImplObject<CCertificateCtrl>, nullptr},
    {&LoadImplObject<CCustomerInfor>, nullptr},
    {&LoadImplObject<CCXImageOpt>, nullptr},
    {&LoadImplObject<CDepthFieldInfoPulisher>, nullptr},
    {&LoadImplObject<CDeviceDetectorMgr>, nullptr},
    {&LoadImplObject<CDeviceMgr>, nullptr},
    {&LoadImplObject<CErrorInfoMgr>, nullptr},
    {&LoadLogged<CEventConcurrencyMgr>, nullptr},
    {&LoadLogged<CFocusAssistCtrl>, nullptr},
    {&LoadImplObject<CGrabFromDevCtrl>, nullptr},
    {&LoadImplObject<CGridShapeDisplay>, nullptr},
    {&LoadImplObject<CHTTPServer>, nullptr},
    {&LoadImplObject<CHumanFlowQueryServer>, nullptr},
    {&LoadImplObject<CInforLabelingOPCtrl>, nullptr},
    {&LoadImplObject<CJpegDec>, nullptr},
    {&LoadLogged<CKeepRegionOPCtrl>, nullptr},
    {&LoadImplObject<CLocalEnlargeCtrl>, nullptr},
    {&LoadImplObject<CLocalFocusCtrl>, nullptr},
    {&LoadImplObject<CLocalPlayerMrg>, nullptr},
    {&LoadLogged<CLocalServerCtrl>, nullptr},
    {&LoadImplObject<CLogOnlineBackUp>, nullptr},
    {&LoadImplObject<CManualCalibrationCtrl>, nullptr},
    {&LoadImplObject<CManualLocateCtrl>, nullptr},
    {&LoadImplObject<CMeasureDistance>, nullptr},
    {&LoadImplObject<CMemoryDrawMgr>, nullptr},
    {&LoadImplObject<CMessageForwardingMgr>, nullptr},
    {&LoadImplObject<CMultiChannelSpecialImpl>, nullptr},
    {&LoadImplObject<CMultiPtzLocate>, nullptr},
    {&LoadImplObject<CMultiSuperGridCtrl>, nullptr},
    {&LoadLogged<CMultiTrackAudioCtrl>, nullptr},
    {&LoadImplObject<CMultiVideoDisplay>, nullptr},
    {&LoadImplObject<CPicturePlayerCtrl>, nullptr},
    {&LoadImplObject<CPipVideoWindowCtrl>, nullptr},
    {&LoadImplObject<CPlayerCloseCtrl>, nullptr},
    {&LoadImplObject<CPlayerMgr>, &CPlayerMgr::OnModuleInit},
    {&LoadImplObject<CPTZControl>, nullptr},
    {&LoadImplObject<CPTZLocate>, nullptr},
    {&LoadImplObject<CRandomPointTemper>, nullptr},
    {&LoadImplObject<CReactAreaSelector>, nullptr},
    {&LoadImplObject<CRealtimeStreamPlayerMgr>, nullptr},
    {&LoadImplObject<CRecordVideoCtrl>, nullptr},
    {&LoadImplObject<CRegionClipper>, nullptr},
    {&LoadImplObject<CRemoteFileInforInquiryMgr>, nullptr},
    {&LoadImplObject<CRemoteRecordPlaybackCtrl>, nullptr},
    {&LoadImplObject<CRootWindow>, nullptr},
    {&LoadImplObject<CSerialGrabCtrl>, nullptr},
    {&LoadImplObject<CSingleGrabCtrl>, nullptr},
    {&LoadImplObject<::CSnapSet>, nullptr},
    {&LoadImplObject<CSteroCalbrationCtrl>, nullptr},
    {&LoadImplObject<CSuperRegionOPCtrl>, nullptr},
    {&LoadImplObject<CTimer>, nullptr},
    {&LoadImplObject<CTrafficCloseVideoCtrl>, nullptr},
    {&LoadLogged<CTrafficFlowCtrl>, nullptr},
    {&LoadImplObject<CTrafficFlowDataHandler>, nullptr},
    {&LoadImplObject<CTrafficSnapshotCtrl>, nullptr},
    {&LoadImplObject<CTransComConfig>, nullptr},
    {&LoadImplObject<CTranslationTable>, nullptr},
    {&LoadImplObject<CVideoAudioCtrl>, nullptr},
    {&LoadLogged<CVideoWidgetConfig>, nullptr},
    {&LoadImplObject<CVoiceIntercomCtrl>, nullptr},
    {&LoadImplObject<CWatermark>, nullptr},
    {&LoadImplObject<CWinEventManager>, nullptr},
    {&LoadLogged<CWorkSuitCompare>, nullptr},
    {&LoadImplObject<CSplitModeCtrl>, nullptr},
    {&LoadImplObject<CRadarCoordinateCtrl>, nullptr},
    {&LoadImplObject<CRadarDataManager>, nullptr},
    {&LoadImplObject<CRadarGarrisonAreasConfig>, nullptr},
    {&LoadImplObject<CRadarLiveCtrl>, nullptr},
    {&LoadImplObject<CRadarManualLocate>, nullptr},
    {&LoadImplObject<CRadarMapCalibration>, nullptr},
    {&LoadImplObject<CRadarMapClippingBox>, nullptr},
    {&LoadImplObject<CRadarPixelLineCtrl>, nullptr},
    {&LoadImplObject<CRadarPtzCalibrationCtrl>, nullptr},
    {&LoadImplObject<CActiveLevelMap>, nullptr},
    {&LoadLogged<CAIHeatMapCtrl>, nullptr},
    {&LoadLogged<CCrowdDistriCtrl>, nullptr},
    {&LoadLogged<CHeatMapCtrl>, nullptr},
    {&LoadLogged<CRadarHeatMapCtrl>, nullptr},
    {&LoadLogged<CShapeEleCtrl>, nullptr},
    {&LoadImplObject<CElevatorAccessControl>, nullptr},
    // CIVSFrameAnalyCtrl, whose module start sets the drawer's text encoding.
    {&LoadImplObject<CIVSFrameAnalyCtrl>, &InitOverlayDrawerEncoding},
    {&LoadImplObject<CCGIDownloadRemoteRecordCtrl>, nullptr},
    {&LoadImplObject<CDownloadMgr>, nullptr},
    // Before the stand-alone record downloads, which alone take the page's record-download calls.
    {&LoadImplObject<CDownloadMultiRecordCtrl>, nullptr},
    {&LoadImplObject<CDownloadRemotePictureCtrl>, nullptr},
    {&LoadImplObject<CDownloadRemoteRecordCtrl>, nullptr},
    {&LoadLinkRequests, nullptr},
    {&LoadLogged<CReportMakerCtrl>, nullptr},
    {&LoadImplObject<CImageOverlapMgr>, nullptr},
    {&LoadImplObject<CEnlargePointOPCtrl>, nullptr},
    {&LoadImplObject<CConfigExportRequest>, nullptr},
    {&LoadImplObject<CConfigImportRequest>, nullptr},
    {&LoadImplObject<CAutoCalibration>, nullptr},
    {&LoadImplObject<CQXRAutoCalibration>, nullptr},
    {&LoadLogged<CInfoOverLapCtrl>, nullptr},
    {&LoadLogged<COSDPlusCtrl>, nullptr},
    {&LoadLogged<COSDSvacCtrl>, nullptr},
    {&LoadImplObject<CGPSvCameraCalibration>, nullptr},
    {&LoadImplObject<CTIFFCalibrateCtrl>, nullptr},
    {&LoadImplObject<CResolutionFraudProcessor>, nullptr},
    {&LoadImplObject<CMediaRenderCtrl>, nullptr},
    {&LoadImplObject<CVideoFileTransManager>, nullptr},
    {&LoadImplObject<ClibrarySamplesMgr>, nullptr},
    {&LoadImplObject<CLocalFileSegmentPlayerMgr>, nullptr},
    {&LoadImplObject<CMisreportObjectsFilter>, nullptr},
    {&LoadImplObject<CObjectsIDSelectorMgr>, nullptr},
    {&LoadImplObject<CTrackObjectsExtractorMgr>, nullptr},
    {&LoadImplObject<CIntelligentDrawInforPublisherMgr>, nullptr},
    {&LoadImplObject<CVisibleDecodeDataPublisherMgr>, nullptr},
};
// clang-format on

bool RegisterModule() {
    // The event-picture receiver's traffic events go to the analytics' picture store.
    TrafficStoreFactory().Register(kTrafficStoreName, &CTrafficSubscribeDataStore::Create);
    // Held by reference, so the whole table goes into this one registrar and not into a copy.
    ModuleRegistrar& registrar = ModuleRegistrar::Instance();
    // Walks the table from top to bottom, so a row's position is its place in the load order.
    // Sorting the rows, or adding a new class at a handy spot, changes which objects already exist
    // when a later one is built. CPageWorker has to stay at the top, and CDownloadMultiRecordCtrl
    // ahead of CDownloadRemoteRecordCtrl.
    for (const LoaderEntry& entry : kLoaders) {
        // A null loader counts as added without calling AddLoader, because the || stops at its
        // left side. This lets a row carry a callback alone. Otherwise the registrar's answer
        // decides.
        const bool added = entry.loader == nullptr || registrar.AddLoader(entry.loader);
        // The callback depends on its own loader being accepted. For the CPlayerMgr row, a true
        // from AddLoader leads to OnModuleInit being added next; a false leaves OnModuleInit out
        // as well, and the loop goes on to CPTZControl. A row with a null callback, such as
        // CPTZControl's, adds its loader and nothing more.
        if (added && entry.initCallback != nullptr) {
            // The callback is only handed over here, not run. It is added before the next row's
            // loader, which gives the order loader, callback, next loader.
            registrar.AddInitCallback(entry.initCallback);
        }
    }
    // The result is the same whatever AddLoader answered for single rows. It exists so that the
    // call can initialise a constant, and it does not tell how many loaders were taken.
    return true;
}

// Initialising this constant is what runs RegisterModule, during static initialisation and with no
// explicit call. Nothing reads the value, hence maybe_unused; removing the constant would leave
// the table unregistered. kLoaders is defined above it and is ready by then. An exception leaving
// RegisterModule at this point has no caller to catch it and ends in std::terminate. Everything
// here sits in an unnamed namespace, so no other file can refer to it; a linker taking this from a
// static library may drop it unless told to keep the whole archive.
[[maybe_unused]] const bool kRegistered = RegisterModule();

}  // namespace

}  // namespace Avcore
