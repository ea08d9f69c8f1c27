#pragma once
// The shapes of one video window for the page: made by type name, found by ID, forwarded page
// calls, and a tip text drawn in the middle of the window (the prompt to draw a shape). The tip is
// drawn by the player's draw signal from a state of its own that the signal keeps until its last
// running draw is over, so releasing the container never frees what a draw still reads.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "rules/shapes/CRulepen.h"

namespace Rulepen {

class CRulepenContainer {
  public:
    // What the tip draw reads on the draw thread, under its own short lock.
    struct TipState {
        Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display;
        std::mutex mutex;
        std::string text;
        Color color{255, 255, 0, 1.0f};
        bool visible = true;

        // The draw signal's handler: the text centred in the window.
        bool DrawTip(int node, long ignored, HDC dc);
    };

    CRulepenContainer(const ComponentContext* context, int nodeIndex, int playerID);
    CRulepenContainer(const CRulepenContainer&) = delete;
    CRulepenContainer& operator=(const CRulepenContainer&) = delete;
    // Detaches every shape and leaves the draw signal.
    ~CRulepenContainer();

    CRulepen* CreateMainShape(const char* eventName, const char* shapeType, const char* markedName,
                              const char* data, const char* param, int shapeID);
    CRulepen* AddSubShape(int mainShapeID, const char* markedName, const char* data, const char* param,
                          int newID);
    CRulepen* FindShape(int shapeID);
    bool DeleteShape(int shapeID);
    bool DeleteAll();
    bool Enable(bool enabled);
    void OnShapeSelected(CRulepen* shape);
    // The shapes' tip sink.
    bool SetTip(CRulepen* shape, const char* text, const Color& color);
    void SetTipText(const char* text);
    void SetTipVisible(bool visible);
    std::string TipText();

    int NodeIndex() const { return nodeIndex_; }
    int PlayerID() const { return playerID_; }
    const std::map<int, CRulepen*>& Shapes() const { return shapes_; }

  private:
    using DrawHandler = Partsdeck::IPlayerMgrSet::DrawHandler;
    DrawHandler TipDelegate() { return DrawHandler(tip_.get(), &TipState::DrawTip); }
    void RepaintTip();

    ComponentContext hostContext_{};
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    int nodeIndex_;
    int playerID_;
    bool enabled_ = true;
    std::map<int, CRulepen*> shapes_;
    CRulepen* tipShape_ = nullptr;
    std::shared_ptr<TipState> tip_;
};

}  // namespace Rulepen
