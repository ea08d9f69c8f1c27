#pragma once
// Tilebridge::CRegionClip: the older "RegionClip", offered to every page. It places one clip
// rectangle of the rule shape editor ("RegionClip" shapes) on the selected window, tied to that
// window's active player; the rectangle's drawing and dragging are the editor's. A new call ends
// the clip before it, and a call with no size only ends it. Component thread only.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRulepenFactorySet.h"

namespace Rulepen {
class IRulepen;
}  // namespace Rulepen

namespace Tilebridge {

class CRegionClip {
  public:
    explicit CRegionClip(const ComponentContext* context);
    CRegionClip(const CRegionClip&) = delete;
    CRegionClip& operator=(const CRegionClip&) = delete;
    ~CRegionClip();

    // The page method: 0 when a clip was made and given its data, -1 otherwise ("buttom" is the
    // page's own spelling).
    int RegionClip(int width, int height, int left, int top, int right, int buttom);

    bool HasClip() const { return clip_ != nullptr; }

    // The data text a clip gets: {"clipShape": [[width, height], [left, top], [right, buttom]]}.
    static std::string ClipData(int width, int height, int left, int top, int right, int buttom);

  private:
    void OnImplComLoaded();
    void OnImplComPreRelease();
    // Ends the current clip: Detach once, and the pointer is forgotten at once (the shape's draw
    // connection deletes it, on the component thread).
    void DetachClip();
    int SelectedNode();
    int ActivePlayerOf(int node);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IRulepenFactorySet> shapeFactory_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> displaySet_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> playerSet_;
    Rulepen::IRulepen* clip_ = nullptr;
};

}  // namespace Tilebridge

FOUNDATION_TYPE_NAME(class, Tilebridge::CRegionClip);
