#pragma once
// The page methods of the stereo calibration check: each acts on the operator of the player in the
// selected window (made by "SetCalbrationNumType" and "EnableCheckCalibrate" when absent). The
// operators leave their windows on "localFuncOPExitSignal" and go with this object.
#include <map>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMessageForwardingSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "media/core/HostBindings.h"
#include "media/ptz/CSteroCalbrationOP.h"

namespace Avcore {

class CSteroCalbrationCtrl {
  public:
    explicit CSteroCalbrationCtrl(const ComponentContext* context);
    CSteroCalbrationCtrl(const CSteroCalbrationCtrl&) = delete;
    CSteroCalbrationCtrl& operator=(const CSteroCalbrationCtrl&) = delete;
    ~CSteroCalbrationCtrl();

    // Page methods.
    bool SetCalbrationNumType(int num, int type);
    bool SetCalbrationConfig(const char* config);
    bool ClearAllCalbrarionConfig();
    bool EnableCheckCalibrate(bool enable);
    bool SetCheckCalibrateResult(const char* result);
    bool DiseableCalbration(bool enable);

    // The operator of a player, null when none was made.
    CSteroCalbrationOP* OperatorOf(int playerId) const;

  private:
    void OnImplComLoaded();
    void OnLocalFuncOPExit();
    void RegisterMethods();
    int SelectedWindow() const;
    int SelectedPlayer() const;
    // The selected player's operator, made when absent and `create` is set.
    CSteroCalbrationOP* Selected(bool create);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IMessageForwardingSet> forwarding_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translation_;
    std::map<int, std::unique_ptr<CSteroCalbrationOP>> operators_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CSteroCalbrationCtrl);
