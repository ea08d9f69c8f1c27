#pragma once
// Pictures ("material") of tracked objects cut from a review player's frames: the latest decoded
// frame is kept as a whole copy, and for every analysis block whose object the capture filter finds
// due, that frame is written as JPEG and cropped to the object's box. All pictures of one capture go
// into a new folder, reported with "MisreportMaterialCaptured" when the capture ends. One capture at
// a time. Start, Stop, Finish and the status handler run on the component thread; the frame and
// analysis handlers on the play library's threads.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/events/CIntelligentDrawInforPublisherMgr.h"
#include "media/players/CVisibleDecodeDataPublisherMgr.h"
#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Avcore {

// An object's box in picture pixels.
struct ObjectBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class CTrackObjectsExtractorMgr {
  public:
    // (kind of the analysis block, the block, its length, the frame's facts with its wall-clock time)
    using CaptureFilter = fastdelegate::FastDelegate4<int, const void*, int, const ReelcastApi::FrameInfoEx*, bool>;

    explicit CTrackObjectsExtractorMgr(const ComponentContext* context);
    CTrackObjectsExtractorMgr(const CTrackObjectsExtractorMgr&) = delete;
    CTrackObjectsExtractorMgr& operator=(const CTrackObjectsExtractorMgr&) = delete;
    ~CTrackObjectsExtractorMgr();

    void SetCaptureFilter(const CaptureFilter& filter) { captureFilter_ = filter; }
    bool Start(int node, unsigned int playerId, int port);
    bool Stop();
    // Reports the capture's folder and stops; false when no capture runs.
    bool Finish();
    bool Capturing() const { return capturing_; }
    const std::string& Folder() const { return folder_; }

    // The box of a kind-1 record's centre and half sizes on the display's scale, in picture pixels.
    static ObjectBox ScaleObjectBox(int16_t cx, int16_t cy, int16_t hw, int16_t hh, int pictureWidth,
                                    int pictureHeight, int displayWidth, int displayHeight);
    // "20230102_090507_42_17.jpg" for that frame time and object.
    static std::string PictureName(const int16_t frameTime[8], uint32_t objectId);

  private:
    // The latest decoded frame: replaced whole by the frame handler, read by the analysis handler.
    struct StoredFrame {
        int16_t frameTime[8] = {};
        int pictureWidth = 0;
        int pictureHeight = 0;
        int displayWidth = 0;
        int displayHeight = 0;
        std::vector<char> planes;
    };

    void OnImplComLoaded();
    void OnCommonComExit();
    void OnDecodedFrame(long port, const ReelcastApi::DecodedFrame* decode, const ReelcastApi::FrameInfoEx* frame);
    void OnAnalysisData(int kind, void* data, int length);
    bool OnPlayerStatus(int node, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    void WritePicture(const StoredFrame& frame, const std::string& folder, uint32_t objectId, const ObjectBox& box);
    // The latest frame and the folder its pictures go to, read together.
    std::shared_ptr<const StoredFrame> LatestFrame(std::string& folder);
    void DropFrame();

    ComponentContext context_{};
    Foundation::CSharedPtr<CIntelligentDrawInforPublisherMgr> analysisPublisher_;
    Foundation::CSharedPtr<CVisibleDecodeDataPublisherMgr> framePublisher_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    CaptureFilter captureFilter_;
    bool capturing_ = false;
    int node_ = 0;
    int port_ = 0;
    unsigned int playerId_ = 0;
    std::mutex frameMutex_;
    std::shared_ptr<const StoredFrame> frame_;
    std::string pictureFolder_;  // folder_ as the analysis thread reads it
    std::string folder_;
    CIntelligentDrawInforPublisherMgr::Handler analysisHandler_;
    CVisibleDecodeDataPublisherMgr::Handler frameHandler_;
    Partsdeck::IPlayerMgrSet::StatusHandler statusHandler_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CTrackObjectsExtractorMgr);
