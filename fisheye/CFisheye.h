#pragma once
// Fisheye::CFisheye: the fisheye display's component object. It gives the page "ControlFe",
// "SetFeInstallMode", "SetFeShowMode" and "SetFisheyeParams" on the selected window, follows the
// players of the display to register the play library's fisheye-information callback, reports the
// stream's install mode ("FeInstallMode") and tells other components through
// "FuncStatusChangedSignal" whether a fisheye function is active on a window. Component thread; the
// information callback comes on the play library's thread and is handed over.
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "fisheye/SavedLayout.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ISerialCrabPicSet.h"

namespace Fisheye {

class CFisheyeOpt;

struct NodePlayInfo {
    int nodeIndex;
    int port;
    int channel;
};

// What the play library's fisheye-information callback reported.
struct FishEyeInfo {
    int port;
    int flag;
    int c, d, e;
    int sourceWidth, sourceHeight;
    int installKind;
};

class CFisheye {
  public:
    explicit CFisheye(const ComponentContext* context);
    ~CFisheye();
    CFisheye(const CFisheye&) = delete;
    CFisheye& operator=(const CFisheye&) = delete;

    // Page methods.
    bool ControlFe(bool enable);
    bool SetFeInstallMode(int mode);
    bool SetFeShowMode(const char* mode);
    bool SetFisheyeParams(const char* mode, int index, int nX, int nY, int hAngle, int vAngle);

    // The play library's callback (any thread): copies what it got to the component thread.
    static void OnFishEyeInfo(int port, uint8_t flag, uint16_t c, uint16_t d, uint16_t e, int width, int height,
                              int x, int y, uint8_t installKind, void* user);
    // Component thread.
    void HandleFishEyeInfo(const FishEyeInfo& info);

    void FireStatus(int node, bool active);
    const ComponentContext& Context() const { return context_; }
    SavedLayoutList& SavedLayouts() { return savedLayouts_; }
    // The window's operations, made on first use; null never.
    CFisheyeOpt& WindowOf(int node);
    bool HasWindow(int node) const { return windowOps_.count(node) != 0; }
    bool OriginalShown(int node) const;
    // Binds the serial snapshot slots to the component (once), keeping the media component's.
    void RouteSnapshots();
    // The media component's own serial snapshot of slot 0 or 1.
    bool CallSavedSnapshot(int slot, int player, int count, int format, const char* path, bool open);

  private:
    void OnImplComLoaded();
    void OnLocalFuncExit();
    bool OnPlayerStatus(int node, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    bool ControlFeOn(int node, bool enable);
    bool CatchPicturesOfSlot0(int player, int count, int format, const char* path, bool open);
    bool CatchPicturesOfSlot1(int player, int count, int format, const char* path, bool open);
    bool CatchPicturesOf(int slot, int player, int count, int format, const char* path, bool open);
    void RestoreSnapshots();
    bool StartDewarping(int node);
    bool StopDewarping(int node);
    NodePlayInfo PlayInfoOf(int node, int player) const;
    int SelectedNode() const;
    int ActivePlayer(int node) const;
    void SetOriginalShown(int node, bool shown);
    void RegisterMethods();
    static void ApplyInfo(CFisheyeOpt& window, const FishEyeInfo& info);

    ComponentContext context_;
    Foundation::CSignal3<char*, int, bool, void> statusSignal_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> displaySet_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerSet_;
    // The serial snapshot slots while the component holds them, and what they held before.
    using CrabPicture = decltype(Partsdeck::ISerialCrabPicSet::crabPicture);
    Foundation::CSharedPtr<Partsdeck::ISerialCrabPicSet> crabSet_;
    CrabPicture savedCrab_[2];
    std::map<int, std::unique_ptr<CFisheyeOpt>> windowOps_;
    std::map<int, NodePlayInfo> nodeInfo_;
    int lastInfoFlag_ = 0;
    int lastInstallKind_ = 0;
    // Per window: no fisheye function is active on it.
    std::map<int, bool> originalShown_;
    SavedLayoutList savedLayouts_;
    std::set<int> infoPorts_;
    std::map<int, FishEyeInfo> lastInfo_;  // port -> the lens data it reported last  // ports whose information callback names this component
    // Tasks handed over from the play library's thread run only while the component lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Fisheye

FOUNDATION_TYPE_NAME(class, Fisheye::CFisheye);
