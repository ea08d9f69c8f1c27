#include "rules/shapes/CRulepenCtrl.h"

#include <cstdint>
#include <cstdlib>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "rules/shapes/ShapeGeometry.h"

namespace Rulepen {

namespace {

using Signal0Handler = fastdelegate::FastDelegate0<>;

bool IsEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

// A page's ID text as a number; text that is not a number gives 0.
int IdOf(const char* text) {
    return IsEmpty(text) ? 0 : static_cast<int>(std::strtol(text, nullptr, 10));
}

std::string AddressText(const void* object) {
    return std::to_string(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(object)));
}

}  // namespace

CRulepenCtrl::CRulepenCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(hostContext_, *context);
    }
    Foundation::ConnectHostSignal(&hostContext_, "ImplComLoaded",
                                  Signal0Handler(this, &CRulepenCtrl::OnImplComLoaded));
    Foundation::ConnectHostSignal(&hostContext_, "ImplComPreRelease",
                                  Signal0Handler(this, &CRulepenCtrl::OnImplComPreRelease));
    RegisterMethods();
}

CRulepenCtrl::~CRulepenCtrl() {
    Foundation::DisconnectHostSignal(&hostContext_, "ImplComLoaded",
                                     Signal0Handler(this, &CRulepenCtrl::OnImplComLoaded));
    Foundation::DisconnectHostSignal(&hostContext_, "ImplComPreRelease",
                                     Signal0Handler(this, &CRulepenCtrl::OnImplComPreRelease));
    ReleaseAll();
}

void CRulepenCtrl::RegisterMethods() {
    using Foundation::MakeComMethod;
    using C = CRulepenCtrl;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        if (hostContext_.RegisterMethod.empty()) {
            delete method;
            return;
        }
        hostContext_.RegisterMethod(name, 0, method);
    };
    // Page method "CreateVideoAnalyseContainer": a drawing container over the live video of the selected window (config is not read); its ID, or "" when that window plays nothing.
    add("CreateVideoAnalyseContainer", MakeComMethod(this, &C::CreateContainerWithConfig, "config"));
    // Page method "CreateVideoAnalyseContainer" (): the same without config.
    add("CreateVideoAnalyseContainer", MakeComMethod(this, &C::CreateContainer));
    // Page method "CreateVideoAnalyseContainer" (viewIndex): the same over the window of node viewIndex (its first view); made also while that window plays nothing.
    add("CreateVideoAnalyseContainer", MakeComMethod(this, &C::CreateContainerForView, "viewIndex"));
    // Page method "ReleaseVideoAnalyseContainer": removes the container containerID and its shapes from the video; true when it existed.
    add("ReleaseVideoAnalyseContainer", MakeComMethod(this, &C::ReleaseContainer, "containerID"));
    // Page method "EnableVideoAnalyseContainer": drawing with the mouse in the container on (flag or enable) or off; true when the container exists.
    add("EnableVideoAnalyseContainer", MakeComMethod(this, &C::EnableContainer, "containerID", "flag"));
    // Page method "EnableVideoAnalyseContainer" (containerID, enable): the same, the switch named enable instead of flag.
    add("EnableVideoAnalyseContainer", MakeComMethod(this, &C::EnableContainer, "containerID", "enable"));
    // Page method "CreateMainVideoAnalyseShape": a rule shape of shapeType (a line, a polygon, a box, ...) for eventName in the container, data its points on the 8192 grid; the shape's ID, or "".
    add("CreateMainVideoAnalyseShape", MakeComMethod(this, &C::CreateMainShape, "containerID", "eventName",
                                                     "shapeType", "shapeName", "data", "param"));
    // Page method "CreateMainVideoAnalyseShape" (containerID, eventName, shapeType, markedName, data, param): the same, the shape's name given as markedName instead of shapeName.
    add("CreateMainVideoAnalyseShape", MakeComMethod(this, &C::CreateMainShape, "containerID", "eventName",
                                                     "shapeType", "markedName", "data", "param"));
    // Page method "AddSubVideoAnalyseShape": a sub-shape (a filter box, a direction, a region) named markedName added to the shape mainShapeID; its ID, or "".
    add("AddSubVideoAnalyseShape",
        MakeComMethod(this, &C::AddSubShape, "containerID", "mainShapeID", "markedName", "data", "param"));
    // Page method "DeleteVideoAnalyseShape": deletes the shape shapeID (of containerID, or wherever it is); true when it existed.
    add("DeleteVideoAnalyseShape", MakeComMethod(this, &C::DeleteShape, "containerID", "shapeID"));
    // Page method "DeleteVideoAnalyseShape" (shapeID): the same for the shape shapeID in whichever container holds it.
    add("DeleteVideoAnalyseShape", MakeComMethod(this, &C::DeleteShapeAnywhere, "shapeID"));
    // Page method "DeleteAllVideoAnalyseShape": deletes every shape of the container; true when the container exists.
    add("DeleteAllVideoAnalyseShape", MakeComMethod(this, &C::DeleteAllShapes, "containerID"));
    // Page method "SelectVideoAnalyseShape": selects (flag) or deselects the shape shapeID; true when it exists.
    add("SelectVideoAnalyseShape", MakeComMethod(this, &C::SelectShape, "containerID", "shapeID", "flag"));
    // Page method "SelectVideoAnalyseShape" (shapeID, flag): the same for the shape shapeID in whichever container holds it.
    add("SelectVideoAnalyseShape", MakeComMethod(this, &C::SelectShapeAnywhere, "shapeID", "flag"));
    // Page method "SetVideoAnalyseShapeDirection": the direction of the shape shapeID (0 both ways, 1 and 2 one way); true when set.
    add("SetVideoAnalyseShapeDirection",
        MakeComMethod(this, &C::SetShapeDirection, "containerID", "shapeID", "direction"));
    // Page method "SetVideoAnalyseShapeDirection" (shapeID, direction): the same for the shape shapeID in whichever container holds it.
    add("SetVideoAnalyseShapeDirection",
        MakeComMethod(this, &C::SetShapeDirectionAnywhere, "shapeID", "direction"));
    // Page method "GetVideoAnalyseShapeConfigData": the shape's points and settings as a JSON text on the 8192 grid ("" when unknown).
    add("GetVideoAnalyseShapeConfigData",
        MakeComMethod(this, &C::GetShapeConfigData, "containerID", "shapeID"));
    // Page method "GetVideoAnalyseShapeConfigData" (shapeID): the same for the shape shapeID in whichever container holds it.
    add("GetVideoAnalyseShapeConfigData", MakeComMethod(this, &C::GetShapeConfigDataAnywhere, "shapeID"));
    // Page method "EnableVideoAnalyseShape": lets the shape shapeID be edited by the mouse (flag or enable) or not; true when it exists.
    add("EnableVideoAnalyseShape", MakeComMethod(this, &C::EnableShape, "containerID", "shapeID", "flag"));
    // Page method "EnableVideoAnalyseShape" (containerID, shapeID, enable): the same, the switch named enable instead of flag.
    add("EnableVideoAnalyseShape", MakeComMethod(this, &C::EnableShape, "containerID", "shapeID", "enable"));
    // Page method "RedrawVideoAnalyseShape": clears the shape shapeID so the mouse draws it again; true when it exists.
    add("RedrawVideoAnalyseShape", MakeComMethod(this, &C::RedrawShape, "containerID", "shapeID"));
    // Page method "GetSelectedVideoAnalyseShapeID": always "": the selection is reported by the shapes' events.
    add("GetSelectedVideoAnalyseShapeID", MakeComMethod(this, &C::GetSelectedShapeID, "containerID"));
    // Page method "SetVideoAnalyseShapeShowName": the name shown beside the shape shapeID; true when set.
    add("SetVideoAnalyseShapeShowName",
        MakeComMethod(this, &C::SetShapeShowName, "containerID", "shapeID", "name"));
    // Page method "SetVideoAnalyseShapeTip": tip becomes the name shown beside the shape shapeID, as SetVideoAnalyseShapeShowName does; true when set.
    add("SetVideoAnalyseShapeTip",
        MakeComMethod(this, &C::SetShapeShowName, "containerID", "shapeID", "tip"));
    // Page method "SetVideoAnalyseShapeTip" (shapeID, tip): the same for the shape shapeID in whichever container holds it.
    add("SetVideoAnalyseShapeTip", MakeComMethod(this, &C::SetShapeTipAnywhere, "shapeID", "tip"));
    // Page method "ShowVideoAnalyseShape": shows (flag) or hides the shape shapeID; true when it exists.
    add("ShowVideoAnalyseShape", MakeComMethod(this, &C::ShowShape, "containerID", "shapeID", "flag"));
    // Page method "ShowVideoAnalyseShape" (shapeID, flag): the same for the shape shapeID in whichever container holds it.
    add("ShowVideoAnalyseShape", MakeComMethod(this, &C::ShowShapeAnywhere, "shapeID", "flag"));
    // Page method "SetVideoAnalyseContainerTip": the tip text of the container shown over its window; true when the container exists.
    add("SetVideoAnalyseContainerTip", MakeComMethod(this, &C::SetContainerTip, "containerID", "tip"));
    // Page method "SetVideoAnalyseShapeColor": the colour (red, green, blue) of the shape shapeID, of its selected state when sel; true when set.
    add("SetVideoAnalyseShapeColor",
        MakeComMethod(this, &C::SetShapeColor, "containerID", "shapeID", "red", "green", "blue", "sel"));
    // Page method "SetVideoAnalyseShapeColor" (shapeID, red, green, blue, sel): the same for the shape shapeID in whichever container holds it.
    add("SetVideoAnalyseShapeColor",
        MakeComMethod(this, &C::SetShapeColorAnywhere, "shapeID", "red", "green", "blue", "sel"));
    // Page method "SetVideoAnalyseShapeThickness": the line thickness of the shape shapeID, shown from its next drawing; true when it exists.
    add("SetVideoAnalyseShapeThickness",
        MakeComMethod(this, &C::SetShapeThicknessAnywhere, "shapeID", "thickness"));
    // Page method "SetHaveAdjustBox": the adjusting box of the shape shapeID shown (flag) or not; true when it exists.
    add("SetHaveAdjustBox", MakeComMethod(this, &C::SetHaveAdjustBox, "containerID", "shapeID", "flag"));
    // Page method "SetVideoAnalyseContainerTip" (containerID, winID, tip): kept for older pages: changes nothing; always true.
    add("SetVideoAnalyseContainerTip",
        MakeComMethod(this, &C::SetContainerTipOfWindow, "containerID", "winID", "tip"));
    // Page method "SetMaxPointNum": the most points the mouse can give the shape shapeID; true when it exists.
    add("SetMaxPointNum", MakeComMethod(this, &C::SetMaxPointNum, "containerID", "shapeID", "ptNum"));
    // Page method "SetMinPointNum": the fewest points the shape shapeID needs to be finished; true when it exists.
    add("SetMinPointNum", MakeComMethod(this, &C::SetMinPointNum, "containerID", "shapeID", "ptNum"));
    // Page method "SetShowVideoAnalyseContainerTip": the container's tip shown or hidden; true when the container exists.
    add("SetShowVideoAnalyseContainerTip",
        MakeComMethod(this, &C::SetShowContainerTip, "containerID", "show"));
    // Page method "FunctionSelectVideoAnalyseShape": marks the shape shapeID as the one a function acts on (flag); true when it exists.
    add("FunctionSelectVideoAnalyseShape",
        MakeComMethod(this, &C::FunctionSelectShape, "containerID", "shapeID", "flag"));
}

void CRulepenCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&hostContext_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&hostContext_, "");
}

void CRulepenCtrl::OnImplComPreRelease() {
    ReleaseAll();
}

void CRulepenCtrl::ReleaseAll() {
    // Each container detaches its shapes as it goes.
    containers_.clear();
}

void CRulepenCtrl::NotifyDisplay() {
    if (!display_ || display_->GetSelectedWindowId.empty()) {
        return;
    }
    const int selected = display_->GetSelectedWindowId();
    if (!display_->Slot30.empty()) {
        display_->Slot30(selected);
    }
}

CRulepenContainer* CRulepenCtrl::FindContainer(const char* containerID) {
    if (containerID == nullptr) {
        return nullptr;
    }
    auto found = containers_.find(containerID);
    return found == containers_.end() ? nullptr : found->second.get();
}

CRulepen* CRulepenCtrl::ShapeIn(const char* containerID, const char* shapeID) {
    if (IsEmpty(containerID) || IsEmpty(shapeID)) {
        return nullptr;
    }
    CRulepenContainer* container = FindContainer(containerID);
    return container == nullptr ? nullptr : container->FindShape(IdOf(shapeID));
}

CRulepen* CRulepenCtrl::ShapeAnywhere(const char* shapeID, CRulepenContainer** owner) {
    if (IsEmpty(shapeID)) {
        return nullptr;
    }
    const int id = IdOf(shapeID);
    for (const auto& [key, container] : containers_) {
        if (CRulepen* shape = container->FindShape(id)) {
            if (owner != nullptr) {
                *owner = container.get();
            }
            return shape;
        }
    }
    return nullptr;
}

// --- containers ---

const char* CRulepenCtrl::MakeContainer(int nodeIndex, int playerID) {
    auto container = std::make_unique<CRulepenContainer>(&hostContext_, nodeIndex, playerID);
    lastContainerIDText_ = AddressText(container.get());
    containers_[lastContainerIDText_] = std::move(container);
    return lastContainerIDText_.c_str();
}

const char* CRulepenCtrl::CreateContainerWithConfig(const char* /*config*/) {
    return CreateContainer();
}

const char* CRulepenCtrl::CreateContainer() {
    const int node = display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    if (!players_ || players_->GetActivePlayer.empty()) {
        return "";
    }
    const int player = players_->GetActivePlayer(node);
    if (player <= 0) {
        return "";
    }
    return MakeContainer(node, player);
}

const char* CRulepenCtrl::CreateContainerForView(int viewIndex) {
    const int node = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(viewIndex, 0) : 0;
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node) : 0;
    if (player < 0) {
        return "";
    }
    return MakeContainer(node, player);
}

bool CRulepenCtrl::ReleaseContainer(const char* containerID) {
    if (IsEmpty(containerID)) {
        return false;
    }
    auto found = containers_.find(containerID);
    if (found == containers_.end()) {
        return false;
    }
    std::unique_ptr<CRulepenContainer> container = std::move(found->second);
    containers_.erase(found);
    container.reset();
    return true;
}

bool CRulepenCtrl::EnableContainer(const char* containerID, bool flag) {
    CRulepenContainer* container = IsEmpty(containerID) ? nullptr : FindContainer(containerID);
    return container != nullptr && container->Enable(flag);
}

// --- shapes ---

const char* CRulepenCtrl::CreateMainShape(const char* containerID, const char* eventName,
                                          const char* shapeType, const char* markedName, const char* data,
                                          const char* param) {
    CRulepenContainer* container = IsEmpty(containerID) ? nullptr : FindContainer(containerID);
    if (container == nullptr ||
        container->CreateMainShape(eventName, shapeType, markedName, data, param, nextShapeID_) == nullptr) {
        return "";
    }
    lastShapeIDText_ = IntToText(nextShapeID_++);
    return lastShapeIDText_.c_str();
}

const char* CRulepenCtrl::AddSubShape(const char* containerID, const char* mainShapeID,
                                      const char* markedName, const char* data, const char* param) {
    CRulepenContainer* container = IsEmpty(containerID) ? nullptr : FindContainer(containerID);
    if (container == nullptr || IsEmpty(mainShapeID) ||
        container->AddSubShape(IdOf(mainShapeID), markedName, data, param, nextShapeID_) == nullptr) {
        return "";
    }
    lastShapeIDText_ = IntToText(nextShapeID_);
    NotifyDisplay();
    ++nextShapeID_;
    return lastShapeIDText_.c_str();
}

bool CRulepenCtrl::DeleteShape(const char* containerID, const char* shapeID) {
    CRulepenContainer* container = IsEmpty(containerID) ? nullptr : FindContainer(containerID);
    const bool deleted = container != nullptr && !IsEmpty(shapeID) && container->DeleteShape(IdOf(shapeID));
    NotifyDisplay();
    return deleted;
}

bool CRulepenCtrl::DeleteShapeAnywhere(const char* shapeID) {
    CRulepenContainer* container = nullptr;
    const bool deleted =
        ShapeAnywhere(shapeID, &container) != nullptr && container->DeleteShape(IdOf(shapeID));
    NotifyDisplay();
    return deleted;
}

bool CRulepenCtrl::DeleteAllShapes(const char* containerID) {
    CRulepenContainer* container = IsEmpty(containerID) ? nullptr : FindContainer(containerID);
    const bool deleted = container != nullptr && container->DeleteAll();
    NotifyDisplay();
    return deleted;
}

bool CRulepenCtrl::SelectShape(const char* containerID, const char* shapeID, bool flag) {
    CRulepen* shape = ShapeIn(containerID, shapeID);
    if (shape == nullptr) {
        return false;
    }
    if (flag) {
        FindContainer(containerID)->OnShapeSelected(shape);
    }
    return shape->Select(flag);
}

bool CRulepenCtrl::SelectShapeAnywhere(const char* shapeID, bool flag) {
    CRulepen* shape = ShapeAnywhere(shapeID);
    return shape != nullptr && shape->Select(flag);
}

bool CRulepenCtrl::SetShapeDirection(const char* containerID, const char* shapeID, int direction) {
    CRulepen* shape = ShapeIn(containerID, shapeID);
    const bool set = shape != nullptr && shape->SetDirection(direction);
    NotifyDisplay();
    return set;
}

bool CRulepenCtrl::SetShapeDirectionAnywhere(const char* shapeID, int direction) {
    CRulepen* shape = ShapeAnywhere(shapeID);
    const bool set = shape != nullptr && shape->SetDirection(direction);
    NotifyDisplay();
    return set;
}

const char* CRulepenCtrl::GetShapeConfigData(const char* containerID, const char* shapeID) {
    CRulepen* shape = ShapeIn(containerID, shapeID);
    return shape == nullptr ? "" : shape->GetConfigData();
}

const char* CRulepenCtrl::GetShapeConfigDataAnywhere(const char* shapeID) {
    CRulepen* shape = ShapeAnywhere(shapeID);
    return shape == nullptr ? "" : shape->GetConfigData();
}

bool CRulepenCtrl::EnableShape(const char* containerID, const char* shapeID, bool flag) {
    CRulepen* shape = ShapeIn(containerID, shapeID);
    return shape != nullptr && shape->Enable(flag);
}

bool CRulepenCtrl::RedrawShape(const char* containerID, const char* shapeID) {
    CRulepen* shape = ShapeIn(containerID, shapeID);
    return shape != nullptr && shape->Redraw();
}

const char* CRulepenCtrl::GetSelectedShapeID(const char* /*containerID*/) {
    return "";
}

bool CRulepenCtrl::SetShapeShowName(const char* containerID, const char* shapeID, const char* name) {
    CRulepen* shape = ShapeIn(containerID, shapeID);
    const bool set = shape != nullptr && shape->SetShowName(name);
    NotifyDisplay();
    return set;
}

bool CRulepenCtrl::SetShapeTipAnywhere(const char* shapeID, const char* tip) {
    CRulepen* shape = ShapeAnywhere(shapeID);
    const bool set = shape != nullptr && shape->SetShowName(tip);
    NotifyDisplay();
    return set;
}

bool CRulepenCtrl::ShowShape(const char* containerID, const char* shapeID, bool flag) {
    CRulepen* shape = ShapeIn(containerID, shapeID);
    const bool changed = shape != nullptr && shape->Show(flag);
    NotifyDisplay();
    return changed;
}

bool CRulepenCtrl::ShowShapeAnywhere(const char* shapeID, bool flag) {
    CRulepen* shape = ShapeAnywhere(shapeID);
    const bool changed = shape != nullptr && shape->Show(flag);
    NotifyDisplay();
    return changed;
}

bool CRulepenCtrl::SetContainerTip(const char* containerID, const char* tip) {
    CRulepenContainer* container = IsEmpty(containerID) ? nullptr : FindContainer(containerID);
    if (container == nullptr) {
        return false;
    }
    container->SetTipText(tip);
    NotifyDisplay();
    return true;
}

bool CRulepenCtrl::SetShapeColor(const char* containerID, const char* shapeID, int red, int green, int blue,
                                 bool sel) {
    CRulepen* shape = ShapeIn(containerID, shapeID);
    const bool set = shape != nullptr && shape->SetColor(sel, red, green, blue);
    NotifyDisplay();
    return set;
}

bool CRulepenCtrl::SetShapeColorAnywhere(const char* shapeID, int red, int green, int blue, bool sel) {
    CRulepen* shape = ShapeAnywhere(shapeID);
    const bool set = shape != nullptr && shape->SetColor(sel, red, green, blue);
    NotifyDisplay();
    return set;
}

bool CRulepenCtrl::SetShapeThicknessAnywhere(const char* shapeID, int thickness) {
    CRulepen* shape = ShapeAnywhere(shapeID);
    if (shape == nullptr) {
        NotifyDisplay();
        return false;
    }
    // Shown from the shape's next publication.
    shape->SetLineThickness(thickness);
    NotifyDisplay();
    return true;
}

bool CRulepenCtrl::SetHaveAdjustBox(const char* containerID, const char* shapeID, bool flag) {
    CRulepen* shape = ShapeIn(containerID, shapeID);
    if (shape == nullptr) {
        NotifyDisplay();
        return false;
    }
    if (flag != shape->CanAdjust()) {
        shape->SetCanAdjust(flag);
        shape->PublishDrawState();
    }
    NotifyDisplay();
    return true;
}

bool CRulepenCtrl::SetContainerTipOfWindow(const char* /*containerID*/, int /*winID*/, const char* /*tip*/) {
    return true;
}

bool CRulepenCtrl::SetMaxPointNum(const char* containerID, const char* shapeID, int count) {
    CRulepenContainer* container = FindContainer(containerID);
    CRulepen* shape = container == nullptr ? nullptr : container->FindShape(IdOf(shapeID));
    if (shape == nullptr) {
        return false;
    }
    shape->SetMaxPointCount(count);
    return true;
}

bool CRulepenCtrl::SetMinPointNum(const char* containerID, const char* shapeID, int count) {
    CRulepenContainer* container = FindContainer(containerID);
    CRulepen* shape = container == nullptr ? nullptr : container->FindShape(IdOf(shapeID));
    if (shape == nullptr) {
        return false;
    }
    shape->SetMinPointCount(count);
    return true;
}

bool CRulepenCtrl::SetShowContainerTip(const char* containerID, bool show) {
    CRulepenContainer* container = FindContainer(containerID);
    if (container == nullptr) {
        return false;
    }
    container->SetTipVisible(show);
    return true;
}

bool CRulepenCtrl::FunctionSelectShape(const char* containerID, const char* shapeID, int flag) {
    CRulepen* shape = ShapeIn(containerID, shapeID);
    if (shape == nullptr) {
        return false;
    }
    shape->SetFunctionSelect(flag);
    return true;
}

}  // namespace Rulepen
