#pragma once
// The door line of an elevator access-control rule over a window's live video: the first two points
// (highest on the picture) of the detect region of the player's rule of class
// "ElevatorAccessControl", labelled with the translation of "ivs.NonMotorDoor". The newest line of
// each player waits in a mailbox that the analysis thread fills and the overlay paint reads.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IIVSFrameAnalyCtrlSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"
#include "media/overlays/CLatestValueRing.h"

namespace Avcore {

class CElevatorAccessControl {
  public:
    // x0, y0, x1, y1 on the 0..8191 grid, and the analysis packet's last value.
    struct DoorLine {
        float x0;
        float y0;
        float x1;
        float y1;
        int32_t extra;
    };
    using Mailbox = CLatestValueRing<DoorLine>;

    explicit CElevatorAccessControl(const ComponentContext* context);
    CElevatorAccessControl(const CElevatorAccessControl&) = delete;
    CElevatorAccessControl& operator=(const CElevatorAccessControl&) = delete;
    ~CElevatorAccessControl();

    bool OnAnalysisData(int playerId, char* text, long type, long lengthA, long lengthB, void* reserved);
    bool OnOverlayDraw(int nodeIndex, long port, HDC dc);

  private:
    void OnImplComLoaded();
    void OnIvsDrawOpen(int playerId, bool open);
    bool OnPlayerStatus(int windowId, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);
    bool RuleEnabled(int playerId) const;
    // The player's mailbox; made when `create` is set, else null when the player has none.
    Mailbox* MailboxOf(int playerId, bool create);
    void ResetMailbox(int playerId);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IIVSFrameAnalyCtrlSet> analysis_;
    std::mutex mailboxesMutex_;  // guards the map; a mailbox, once made, stays
    std::map<int, std::unique_ptr<Mailbox>> mailboxes_;
    std::mutex labelMutex_;
    std::string label_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CElevatorAccessControl);
