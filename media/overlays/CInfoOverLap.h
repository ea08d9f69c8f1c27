#pragma once
// The information overlay of one window: the sensors a gateway reports in the stream's analysis
// metadata, each drawn as a marker picture at its place with a header label and, on a click, a box
// of its text lines; alarm states switch to the alarm pictures. Drawing runs off the render path
// through memory drawing.
#include <mutex>
#include <string>
#include <vector>

#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMemoryDrawMgrSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/RectHelpers.h"

namespace Panekit {
class IVirtualImage;
struct wpPen;
}  // namespace Panekit

namespace Avcore {

class CInfoOverLap : public Foundation::IWinEventHandler {
  public:
    static constexpr size_t kNameBytes = 127;

    struct DataNode {
        std::string deviceName;  // in the ANSI code page, at most 127 bytes
        bool fullNameShown = false;
        std::string channelName;  // likewise
        wpRect rect{0, 0, 0, 0};  // on the grid
        wpPoint anchor{0, 0};     // window pixels
        wpRect labelArea{0, 0, 0, 0};
        wpRect markerArea{0, 0, 0, 0};
        bool boxShown = false;
        int textAlign = 0;
        bool alarm = false;
        std::vector<std::string> lines;
        int boxWidth = 0;
        int boxHeight = 0;
        std::string Key() const { return channelName + deviceName; }
    };
    using DataList = std::vector<DataNode>;

    // Sizes of a window of 1080 x 720 pixels, scaled for smaller windows.
    struct Sizes {
        int markerWidth, markerHeight;
        int labelWidth, labelHeight;
        int markerOffsetX, markerOffsetY;
        int markerAreaWidth, markerAreaHeight;
        float fontSize;
    };
    static Sizes SizesFor(const wpRect& window);

    CInfoOverLap(const ComponentContext* context, int nodeIndex);
    CInfoOverLap(const CInfoOverLap&) = delete;
    CInfoOverLap& operator=(const CInfoOverLap&) = delete;
    ~CInfoOverLap() override;

    bool Enable(bool on);
    bool IsEnabled() const { return enabled_; }

    // The player's analysis data, on the play library's thread; type 5 is the metadata text.
    bool OnPlayerData(int value, char* data, long type, long length, long secondLength, void* extra);
    void onAnalyseMetaData(const std::string& text);
    // The memory drawing's function, on its worker.
    bool DrawToMemory(int nodeIndex, int port, HDC dc, const Foundation::Any* data);

    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonUp(WinEventArgs* event, int secondary) override;

    DataList Sensors() const;
    int DrawingId() const { return drawingId_; }

  private:
    void Store(DataList list);
    void SendToDrawing(const DataList& list);
    void DrawNode(Panekit::IVirtualImage& image, DataNode& sensor, const wpRect& window);
    void DrawHeader(Panekit::IVirtualImage& image, DataNode& sensor, const Panekit::wpPen& pen,
                    const wpRect& window);
    void MeasureInfoBox(Panekit::IVirtualImage& image, DataNode& sensor, const Panekit::wpPen& pen,
                        const wpRect& window);
    void DrawInfoBox(Panekit::IVirtualImage& image, DataNode& sensor, const Panekit::wpPen& pen,
                     const wpRect& window);
    std::string Picture(const char* name) const { return resourceFolder_ + name; }
    wpRect ClientRect() const;
    wpRect ScreenRect() const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    DataList sensors_;
    Foundation::CSharedPtr<Partsdeck::IMemoryDrawMgrSet> memoryDraw_;
    int drawingId_ = -1;
    bool enabled_ = false;
    int nodeIndex_;
    std::string resourceFolder_;
    mutable std::mutex listMutex_;
    wpRect lastWindow_{0, 0, 0, 0};
    int dataPlayer_ = 0;
};

}  // namespace Avcore
