#pragma once
// The motion-detection grid of one player's window: numbered areas of grid cells in their own
// colours, cells toggled with the mouse in the current area, the grid drawn over the video with the
// marked cells hatched and the cells where the device reports motion framed, and the configuration
// reported to the page as "MotionDetectConfig".
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/CBigNumber.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMessageForwardingSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/WinTypes.h"
#include "media/core/IWinEventHandler.h"
#include "media/overlays/CLatestValueRing.h"
#include "media/overlays/MotionGridArea.h"
#include "media/overlays/MotionGridSnapshot.h"

namespace Avcore {

class CMultiSuperGridSel : public Foundation::IWinEventHandler {
  public:
    // The device's motion record: analysis data of this type and length.
    static constexpr long kMotionDataType = 9;
    static constexpr long kMotionDataLength = 54;
    static constexpr int kMotionRows = 18;
    static constexpr int kMotionColumns = 22;
    static constexpr int kMaxColumns = 64;

    CMultiSuperGridSel(const ComponentContext* context, int nodeIndex, int playerId);
    CMultiSuperGridSel(const CMultiSuperGridSel&) = delete;
    CMultiSuperGridSel& operator=(const CMultiSuperGridSel&) = delete;
    ~CMultiSuperGridSel() override;

    bool SetGrid(int rows, int columns);
    bool Detach();
    bool LoadAreas(const char* text);
    bool SwitchArea(int id);
    bool ResetArea(int id);
    bool ResetAllAreas();
    bool ClearAreas();
    // The configuration text of every area: "id@colour-mask:...:mask ".
    std::string ConfigText() const;

    bool AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptRButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int secondary) override;
    int OnLButtonUp(WinEventArgs* event, int secondary) override;
    int OnRButtonDown(WinEventArgs* event, int secondary) override;
    int OnMouseMove(WinEventArgs* event, int secondary) override;
    bool OnEventTaken(Foundation::IWinEventHandler* taker, WinEventArgs* event, int primary,
                      int secondary) override;

    void OnWindowRegionChanged(int nodeIndex, const wpRect& rect);
    // The player's analysis data, on the play library's thread.
    bool OnAnalysisData(int value, char* data, long type, long length, long secondLength, void* extra);
    // The player's draw signal, on the play library's thread.
    bool Draw(int nodeIndex, long value, HDC dc);

    bool IsAttached() const { return attached_; }
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int CurrentAreaId() const { return currentAreaId_; }
    const std::vector<MotionGridArea>& Areas() const { return areas_; }
    // The motion masks the device reported last and no draw took yet.
    std::vector<int64_t> LiveRowMasks();

  private:
    bool CanEdit() const;
    void Attach();
    void Unattach();
    void OnCellChanged(int index, bool selected, const float* colour);
    void ComposeOverlay();
    void Publish();
    void Repaint() const;
    void SendConfig();
    void CopyCellsFromFirstArea(bool rectangles, bool states);
    wpRect NodeScreenRect() const;
    void SetNodeViewFlag(int flag);
    void HatchCell(Panekit::IWindowRender& render, HDC dc, const MotionGridSnapshot::Cell& cell,
                   const wpRect& clip, float lineWidth);

    std::vector<MotionGridArea> areas_;
    std::vector<int64_t> liveRowMasks_;
    std::mutex liveMasksMutex_;
    ComponentContext context_{};
    int nodeIndex_;
    int playerId_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    int currentAreaId_ = -1;
    int rows_ = 0;
    int columns_ = 0;
    Foundation::CBigNumber activationCounter_{0};
    std::unique_ptr<MotionGridSnapshot> snapshot_;
    std::unique_ptr<CLatestValueRing<MotionGridSnapshot>> ring_;
    float gridLineColour_[4] = {200, 200, 200, 1.0f};
    bool attached_ = false;
    Foundation::CSharedPtr<Partsdeck::IMessageForwardingSet> forwarding_;
    Partsdeck::IPlayerMgrSet::DrawHandler drawHandler_;
    Partsdeck::IPlayerMgrSet::DecodedFrameHandler dataHandler_;
};

}  // namespace Avcore
