#pragma once
// Map calibration of one view window: a geo-referenced map picture shown instead of video, numbered
// points placed over it by mouse or by configuration, and the geographic position under each
// point. Reading the map, converting it and the calibration algorithm belong to the map parser set,
// which may be empty; its slots then answer their failure values. All on the component thread,
// except the drawing, which reads a copy of the points under the handler's mutex.
#include <mutex>
#include <string>
#include <vector>

#include <json/forwards.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITIFFParserSet.h"
#include "media/calibration/CManualCalibrationData.h"
#include "media/core/IWinEventHandler.h"

namespace Avcore {

class CPicturePlayerCtrl;

// A point of rectangle A's frame in rectangle B's frame, over a window whose rectangle is S.
wpPoint MapPointBetweenRegions(const wpPoint& point, const wpRect& a, const wpRect& b, const wpRect& s);
// The picture file written for a map: the path with everything from its last "." made ".JPEG".
std::string JpegPathOfMap(const std::string& mapPath);
// True when the path's extension, lower-cased, contains "tif".
bool IsMapPicture(const std::string& path);

class CTIFFCalibrateHandler : public Foundation::IWinEventHandler {
  public:
    CTIFFCalibrateHandler(const ComponentContext* context, int viewIndex);
    CTIFFCalibrateHandler(const CTIFFCalibrateHandler&) = delete;
    CTIFFCalibrateHandler& operator=(const CTIFFCalibrateHandler&) = delete;
    ~CTIFFCalibrateHandler() override;

    bool Enable(bool enable);
    bool ShowCalibImage(int mode, const std::string& path);
    bool AddPnt(const std::string& config);
    std::string QueryPntLngLat(const std::string& config);
    bool DeletePnt(const std::string& config);
    bool DeleteAllPnt();
    std::string AlgCalibrate(const std::string& config);
    std::string CheckAlgCalibrate(const std::string& config);
    std::string VerifyCalibrate(const std::string& config);
    int SaveAlgLog(const std::string& path);

    bool AcceptLButtonDown(int flags, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int flags, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptMouseMove(int flags, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int priority) override;
    int OnLButtonUp(WinEventArgs* event, int priority) override;
    int OnMouseMove(WinEventArgs* event, int priority) override;

    bool IsEnabled() const { return enabled_; }
    int Node() const { return node_; }
    const CManualCalibrationData& Editor() const { return editor_; }
    bool DrawPoints(int key, long value, HDC dc);

  private:
    bool ApplyConfig(const std::string& config, bool adding);
    void OnPoint(int window, int id, const float* position, const wpRect* eventRect);
    void OnPublished();
    void OnWindowRegionChanged(int window, const wpRect& rect);
    void OnVideoChanged(int window, wpRect rect);
    void ConnectSignals(bool connect);
    wpRect NodeRect() const;
    void Redraw();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ITIFFParserSet> parser_;
    Foundation::CSharedPtr<CPicturePlayerCtrl> pictures_;
    CManualCalibrationData editor_;
    wpRect windowRect_{0, 0, 0, 0};
    wpRect videoRect_{0, 0, 0, 0};
    wpRect lastOldRect_{0, 0, 0, 0};
    wpRect lastNewRect_{0, 0, 0, 0};
    std::string tiffPath_;
    std::string queryResult_;
    int viewIndex_;
    int node_ = 0;
    bool enabled_ = false;
    int tiffNode_ = -1;
    bool signalsConnected_ = false;
    std::mutex drawLock_;
    std::vector<CalibrationPoint> drawCopy_;  // under drawLock_
};

}  // namespace Avcore
