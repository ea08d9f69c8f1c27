#pragma once
// Free-hand labelling of one window: while enabled, every left-button drag draws a stroke in the
// current pen over the window's video, a right click wipes the strokes. At most 32 strokes are kept
// (the oldest goes first). Mouse work runs on the component thread; the player's draw callback reads
// a copy of the strokes from a latest-value ring, without a lock.
#include <atomic>
#include <deque>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/IWinEventHandler.h"
#include "media/overlays/CLatestValueRing.h"
#include "media/overlays/LabelStroke.h"

namespace Avcore {

class CInforLabelingOP : public Foundation::IWinEventHandler {
  public:
    static constexpr int kMaxStrokes = 32;
    static constexpr size_t kMaxPoints = 299;
    static constexpr size_t kDroppedPoints = 20;

    enum DragState : int { Idle = 0, Pressed = 1, Drawing = 2 };

    CInforLabelingOP(const ComponentContext* context, int nodeIndex, int playerId);
    CInforLabelingOP(const CInforLabelingOP&) = delete;
    CInforLabelingOP& operator=(const CInforLabelingOP&) = delete;
    // Switches itself off first.
    ~CInforLabelingOP() override;

    // Off first when on (wiping the strokes), then on when asked.
    void SetEnable(bool on);
    // The pen of the strokes that begin afterwards; strokes are always opaque.
    static constexpr int kMostPenThickness = 64;
    // The pen of the strokes to come; the thickness held to 1..kMostPenThickness pixels.
    void SetPen(float red, float green, float blue, int thickness);

    bool IsEnabled() const { return enabled_.load(); }
    int State() const { return state_; }
    const std::deque<LabelStroke>& Strokes() const { return strokes_; }

    bool AcceptLButtonDown(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptRButtonDown(int, WinEventArgs*, int* primary, int* secondary) override;
    bool AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonUp(WinEventArgs* event, int) override;
    int OnRButtonDown(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;

    // The player's draw callback (play library thread).
    bool OnPlayerDraw(int nodeIndex, long port, HDC dc);

    // Appends a point, dropping the previous one where it lies strictly between its neighbours on
    // one line, and the 20 oldest when the stroke has grown past 299 points.
    static void AddPoint(const wpPoint& point, LabelStroke& stroke);

  private:
    using StrokesCopy = std::shared_ptr<const std::deque<LabelStroke>>;

    void Start();
    void Stop();
    void ClearStrokes();
    void Publish();
    void SetDrawingFlag(bool on);
    Partsdeck::IPlayerMgrSet::DrawHandler DrawHandler();

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Panekit::wpColor penColor_{255.0f, 0.0f, 0.0f, 1.0f};
    int penThickness_ = 2;
    std::deque<LabelStroke> strokes_;
    CLatestValueRing<StrokesCopy> ring_;
    int current_ = -1;
    int state_ = Idle;
    std::atomic<bool> enabled_{false};  // also read by the draw callback
    wpPoint press_{0, 0};
    int playerId_;
    int nodeIndex_;
};

}  // namespace Avcore
