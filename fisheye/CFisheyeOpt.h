#pragma once
// Fisheye::CFisheyeOpt: the fisheye state of one video window: its play port and channel, the start
// parameters of the play library's dewarping, the current display mode and the page's e-PTZ table.
// It starts and stops dewarping, switches modes in a fixed order of play-library calls, keeps the
// layouts of client-side modes across switches and takes dewarped serial snapshots in place of the
// media component's. Component thread, except DrawSecondRegion (play library) and
// OnCatchOnePicture (the snapshot's thread).
#include <array>
#include <map>
#include <memory>

#include "fisheye/ReelFisheye.h"
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/types/DewarpRecords.h"
#include "platform/Semaphore.h"

namespace Fisheye {

class CFisheye;
class CFisheyeMode;

class CFisheyeOpt {
  public:
    struct SnapshotRequest {
        bool enable = false;
        bool result = false;
        int width = 0;
        int height = 0;
    };

    CFisheyeOpt(CFisheye* owner, int nodeIndex);
    ~CFisheyeOpt();
    CFisheyeOpt(const CFisheyeOpt&) = delete;
    CFisheyeOpt& operator=(const CFisheyeOpt&) = delete;

    bool ControlFe(bool enable);
    // Makes the mode current and starts the play library with its display code.
    bool SetMode(CFisheyeMode* mode);
    bool SetFeShowMode(CFisheyeMode* mode, DewarpParams params, bool secondRegion);
    bool SetFisheyeParams(CFisheyeMode* mode, int index, int nX, int nY, int hAngle, int vAngle);
    void SetSnapshotMode(SnapshotRequest& request);
    // In place of the media component's serial snapshot of slot `slot` (0 or 1) while a
    // layout-keeping mode is current; the component routes the window's player here.
    bool CatchPictures(int slot, int player, int count, int format, const char* path, bool open);
    // The window's current mode keeps its layout: its player's serial snapshots come here.
    bool TakesSnapshots() const { return takesSnapshots_; }
    void OnCatchOnePicture(int player, const char* path, int a, int b);
    static void DrawSecondRegion(int port, void* dc, void* reserved, void* user);

    void SetPort(int port) { port_ = port; }
    void SetChannel(int channel) { channel_ = channel; }
    void SetInstallMode(int mode) { installMode_ = mode; }
    void SetReportedInstallKind(int kind) { reportedInstallKind_ = kind; }
    int Port() const { return port_; }
    int ReportedInstallKind() const { return reportedInstallKind_; }
    int InstallMode() const { return installMode_; }
    int OutputWidth() const { return outputWidth_; }
    int OutputHeight() const { return outputHeight_; }
    DewarpParams& Params() { return params_; }
    CFisheyeMode* Mode() const { return mode_; }
    const DisplaySize& Display() const { return *displaySize_; }

  private:
    void LogFailure(const char* text, int line, const char* function) const;
    void SaveCurrentLayout();
    void UseScreenSize();
    void RestoreSourceRatio();
    void RedirectSnapshots(bool redirect);
    void MakeSecondView();
    void TakeSecondViewFrom(CFisheyeMode* mode);
    int StartKind() const { return reportedInstallKind_ == 4 ? 3 : 0; }

    CFisheye* owner_;
    const ComponentContext& context_;
    ReelFisheye reel_;
    int nodeIndex_;
    CFisheyeMode* mode_ = nullptr;
    Panekit::IView* secondView_ = nullptr;
    DewarpParams params_{};
    std::map<int, std::array<int, 4>> eptzTable_;
    int installMode_ = 1;
    int port_ = -1;
    int channel_ = 0;
    int reportedInstallKind_ = -1;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    bool takesSnapshots_ = false;
    platform::Semaphore pictureDone_{0, 3};
    std::unique_ptr<DisplaySize> displaySize_;
    std::unique_ptr<OutputRegion[]> regions_;
};

}  // namespace Fisheye
