#pragma once
// Fisheye::CFisheyeMode: the base of every display mode of a fisheye window. It joins the node's
// window events and the per-frame drawing of the node's player, turns presses, moves and wheel turns
// into a small drag state machine whose steps call the hooks its subclasses fill, sends the camera's
// overlay request on the device's worker, and gives the subclasses the play library's e-PTZ operations.
// Event handlers run on the component thread; Draw on the play library's drawing thread.
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fisheye/ReelFisheye.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/types/DewarpRecords.h"
#include "interfaces/types/WinEventArgs.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"
#include "media/core/IWinEventHandler.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Fisheye {

class CFisheye;
class SavedLayout;

struct Colour {
    float r, g, b, a;
};

// One e-PTZ window as the mode last saw it: its position and outline from the play library (on
// 0..8191 across the main picture) and the outline in the pixels it was last drawn in.
struct EptzWindow {
    std::array<int, 4> position{};
    std::array<OutlinePoint, kOutlinePoints> outline{};
    std::array<Panekit::wpPoint, kOutlinePoints> pixels{};
};

class CFisheyeMode : public Foundation::IWinEventHandler {
  public:
    struct Hooks {
        std::function<bool(int, int)> inOriginal;
        std::function<int(int, int)> hitMarker;
        std::function<int(int, int)> hitCell;
        std::function<void(bool)> onPress;
        std::function<void(int, int)> dragMarker;
        std::function<void(int, int)> dragOriginal;
        std::function<void(int, int)> dragCell;
        std::function<void(int, int, int, int)> wheel;
        std::function<void(int, int)> release;
        std::function<void(int)> setHover;
        std::function<void(int, int, int, int)> onOverlayRegion;
    };

    CFisheyeMode(CFisheye* owner, const int* nodeIndex);
    ~CFisheyeMode() override;
    CFisheyeMode(const CFisheyeMode&) = delete;
    CFisheyeMode& operator=(const CFisheyeMode&) = delete;

    // Window events.
    bool AcceptLButtonDown(int, WinEventArgs*, int*, int*) override { return true; }
    bool AcceptLButtonUp(int, WinEventArgs*, int*, int*) override { return true; }
    bool AcceptMouseWheel(int, WinEventArgs*, int*, int*) override { return true; }
    bool AcceptKind11(int, WinEventArgs*, int*, int*) override { return true; }
    bool AcceptMouseMove(int, WinEventArgs*, int*, int*) override { return true; }
    bool AcceptKind14(int, WinEventArgs*, int*, int*) override { return true; }
    int OnLButtonDown(WinEventArgs* event, int) override;
    int OnLButtonUp(WinEventArgs* event, int) override;
    int OnMouseWheel(WinEventArgs* event, int) override;
    int OnKind11(WinEventArgs* event, int) override;
    int OnMouseMove(WinEventArgs* event, int) override;
    int OnKind14(WinEventArgs* event, int) override;

    // Joins the node's window events and its player's drawing.
    virtual void Attach();
    // Leaves them; dropping the draw connection destroys the mode (the caller must not use it after).
    virtual void Detach();
    virtual bool Start() { return true; }
    virtual void Draw(HDC) {}
    virtual void DrawSecondView(HDC) {}
    virtual const char* GetName() const = 0;
    virtual int GetModeCode() const { return -1; }
    virtual int GetSecondModeCode() const { return -1; }
    virtual int GetInstallMode() const { return 0; }
    virtual void SetInstallMode(int) {}
    virtual bool RestoreLayout(const SavedLayout*, EptzTable*, bool /*second*/) { return false; }
    virtual void SetEptzTable(const std::map<int, std::array<int, 4>>&) {}
    virtual bool ApplyRegions(const OutputRegion*) { return false; }
    virtual void SetSecondView(Panekit::IView*) {}
    virtual bool SaveLayout(SavedLayout*) { return false; }
    virtual bool SetOverlay(int state);
    virtual bool HasSecondView() const { return false; }
    virtual wpRect GetSecondViewRect() const { return wpRect{0, 0, 0, 0}; }
    virtual void SetMountFlag(int flag) { mountFlag_ = flag; }

    // Node, channel, port and display set from the window; the camera-side modes also reset the
    // camera's overlay.
    bool Bind(int node, int channel, int port,
              const Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet>& display);

    bool KeepsLayout() const { return keepsLayout_; }
    int NodeIndex() const { return nodeIndex_; }
    int Port() const { return port_; }
    int DragState() const { return dragState_; }
    int SelectedIndex() const;
    // The draw connection's owner went without telling: Detach then destroys the mode itself.
    void OnDrawOwnerGone() { drawOwned_ = false; }

    // e-PTZ operations (nothing reaches the play library while the port is 0 or less).
    void CallEptzUpdate(EptzRecord& record);
    void ZoomEptzByWheel(int x, int y, int index, int delta);
    std::array<int, 4> GetEptzRect(int index);
    int GetEptzValue(int index, int kind, bool second);
    int SetEptzPoint(int kind, int value);
    // kind 0 rotates, 1 pans (axis 0 horizontal, 1 vertical); others send nothing.
    void DragEptzView(int kind, int index, bool second, int axis, float pressX, float pressY, float x,
                      float y, const wpRect& rect);
    static void RestoreEptzTable(const SavedLayout& saved, EptzTable& table, bool panorama);
    // Moves a window on the main picture by a step on the 0..8191 grid (get, then set).
    void NudgeEptz(int16_t dx, int16_t dy, int index, int reference);
    // A drag inside a window's cell: kind 2 adds the offset to the position, other kinds set it as
    // a speed (one fifth of the offset) that the play library keeps applying.
    void MoveEptzByDrag(int kind, float pressX, float pressY, float x, float y, const wpRect& cell,
                        int index);
    // The play library's own answer whether the point lies in the window's footprint.
    bool HitEptzAt(float x, float y, const wpRect& rect, int index);
    // Fetches the window's outline into its record and draws it over the rectangle.
    void DrawEptzOutline(HDC dc, int index, int reference, float width, bool relative,
                         Panekit::IWindowRender* render, const wpRect& rect, Colour colour,
                         EptzWindow& record);
    // Winding count of the point over the record's pixel outline.
    static bool PointInOutline(const EptzWindow& record, float x, float y);
    // The bearing of a point around a centre: 0 straight up, growing clockwise, in 0..2π.
    static double Bearing(double x, double y, double cx, double cy);
    // The rotation a drag from one bearing to the other asks for, in 1/128 degree.
    static int RotationAngle(double pressBearing, double bearing);
    // Of the candidates (index, distance in whole pixels, in window order) the winner: the nearer
    // centre, at equal distance the later; a distance of 0 wins only as the first candidate.
    static int PickNearest(const std::vector<std::pair<int, int>>& candidates);

    static const std::array<Colour, 8> kColours;
    static constexpr Colour kSelectionColour{255, 0, 0, 1.0f};
    static constexpr Colour kGridColour{65, 65, 65, 1.0f};

  protected:
    // The node's rectangle (width and height), false when there is none.
    bool NodeSize(int& width, int& height) const;
    Panekit::IWindowRender* RenderObject(HDC dc) const;
    void DrawFrame(Panekit::IWindowRender* render, HDC dc, const wpRect& node, float l, float t, float r,
                   float b, float width, Colour colour) const;
    void DrawSegment(Panekit::IWindowRender* render, HDC dc, const wpRect& node, float x0, float y0, float x1,
                     float y1, float width, Colour colour) const;
    void SetSelectedIndex(int index);

    CFisheye* owner_;
    const ComponentContext& context_;
    ReelFisheye reel_;
    Hooks hooks_;
    bool keepsLayout_ = false;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remote_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    int nodeIndex_ = 0;
    int channel_ = 0;
    int port_ = -1;
    int overlayState_ = 0;
    int dragState_ = 0;
    double pressTime_ = 0.0;
    float pressX_ = 0.0f;
    float pressY_ = 0.0f;
    int throttleMs_ = 40;
    int mountFlag_ = 0;
    mutable std::mutex stateLock_;  // the selected index, read by the drawing thread
    std::mutex outlineLock_;        // outline drawing

    // True while the last handled move is at most the throttle's 40 ms old; else it becomes now.
    bool Throttled();

  private:
    bool OnDrawSignal(int node, long port, HDC dc);
    int EventKey() const;
    int OverlayDevice() const;
    void SendOverlayRequest(int device);
    void OnOverlayReply(const std::string& reply);

    int selectedIndex_ = 0;
    bool drawOwned_ = false;
    // Down once this mode went: an overlay reply still on its way is dropped.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace Fisheye
