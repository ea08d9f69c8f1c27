#pragma once
// The page methods of the rule shapes: containers for a window of the display, shapes in them by
// type name, and every page call on a shape by its ID. Container IDs are the decimal text of the
// container's address and are only ever looked up as text; shape IDs count up across containers and
// are never reused while the component lives. Component thread only.
#include <map>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "rules/shapes/CRulepenContainer.h"

namespace Rulepen {

class CRulepenCtrl {
  public:
    explicit CRulepenCtrl(const ComponentContext* context);
    CRulepenCtrl(const CRulepenCtrl&) = delete;
    CRulepenCtrl& operator=(const CRulepenCtrl&) = delete;
    ~CRulepenCtrl();

    // --- page methods ---
    const char* CreateContainerWithConfig(const char* config);
    const char* CreateContainer();
    const char* CreateContainerForView(int viewIndex);
    bool ReleaseContainer(const char* containerID);
    bool EnableContainer(const char* containerID, bool flag);
    const char* CreateMainShape(const char* containerID, const char* eventName, const char* shapeType,
                                const char* markedName, const char* data, const char* param);
    const char* AddSubShape(const char* containerID, const char* mainShapeID, const char* markedName,
                            const char* data, const char* param);
    bool DeleteShape(const char* containerID, const char* shapeID);
    bool DeleteShapeAnywhere(const char* shapeID);
    bool DeleteAllShapes(const char* containerID);
    bool SelectShape(const char* containerID, const char* shapeID, bool flag);
    bool SelectShapeAnywhere(const char* shapeID, bool flag);
    bool SetShapeDirection(const char* containerID, const char* shapeID, int direction);
    bool SetShapeDirectionAnywhere(const char* shapeID, int direction);
    const char* GetShapeConfigData(const char* containerID, const char* shapeID);
    const char* GetShapeConfigDataAnywhere(const char* shapeID);
    bool EnableShape(const char* containerID, const char* shapeID, bool flag);
    bool RedrawShape(const char* containerID, const char* shapeID);
    const char* GetSelectedShapeID(const char* containerID);
    bool SetShapeShowName(const char* containerID, const char* shapeID, const char* name);
    bool SetShapeTipAnywhere(const char* shapeID, const char* tip);
    bool ShowShape(const char* containerID, const char* shapeID, bool flag);
    bool ShowShapeAnywhere(const char* shapeID, bool flag);
    bool SetContainerTip(const char* containerID, const char* tip);
    bool SetShapeColor(const char* containerID, const char* shapeID, int red, int green, int blue, bool sel);
    bool SetShapeColorAnywhere(const char* shapeID, int red, int green, int blue, bool sel);
    bool SetShapeThicknessAnywhere(const char* shapeID, int thickness);
    bool SetHaveAdjustBox(const char* containerID, const char* shapeID, bool flag);
    bool SetContainerTipOfWindow(const char* containerID, int winID, const char* tip);
    bool SetMaxPointNum(const char* containerID, const char* shapeID, int count);
    bool SetMinPointNum(const char* containerID, const char* shapeID, int count);
    bool SetShowContainerTip(const char* containerID, bool show);
    bool FunctionSelectShape(const char* containerID, const char* shapeID, int flag);

    // For tests: the container under an ID text, null when there is none.
    CRulepenContainer* FindContainer(const char* containerID);

  private:
    void RegisterMethods();
    void OnImplComLoaded();
    void OnImplComPreRelease();
    void ReleaseAll();
    const char* MakeContainer(int nodeIndex, int playerID);
    // The shape of a container given by non-empty IDs; null otherwise.
    CRulepen* ShapeIn(const char* containerID, const char* shapeID);
    // The shape in the first container (in ID order) that finds it, with that container.
    CRulepen* ShapeAnywhere(const char* shapeID, CRulepenContainer** container = nullptr);
    // The display hears which window is selected after most calls; nobody fills the slot.
    void NotifyDisplay();

    ComponentContext hostContext_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    std::map<std::string, std::unique_ptr<CRulepenContainer>> containers_;
    std::string lastShapeIDText_;
    std::string lastContainerIDText_;
    int nextShapeID_ = 1;
};

}  // namespace Rulepen

FOUNDATION_TYPE_NAME(class, Rulepen::CRulepenCtrl);
