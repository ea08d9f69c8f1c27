#pragma once
// The radar's areas as rule shapes of one window, kept by area id. Component thread.
#include <map>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRulepen.h"
#include "interfaces/IRulepenFactorySet.h"

namespace Avcore {

class CRadarPolygonLayer {
  public:
    explicit CRadarPolygonLayer(const ComponentContext* context);
    CRadarPolygonLayer(const CRadarPolygonLayer&) = delete;
    CRadarPolygonLayer& operator=(const CRadarPolygonLayer&) = delete;
    ~CRadarPolygonLayer();

    // Replaces the area's shape with a new polygon of `data` (0..8192 grid; "" to draw it by mouse).
    bool AddPolygon(int id, int red, int green, int blue, const char* data,
                    const Rulepen::IRulepen::EventCallback* callback);
    bool RemovePolygon(int id);
    bool DeselectOthers(int id);
    bool RemoveAllPolygons();
    int FindPolygonId(const Rulepen::IRulepen* shape) const;
    Rulepen::IRulepen* ShapeOf(int id) const;

    void SetWindow(int window) { window_ = window; }
    int Window() const { return window_; }
    void SetCurrentId(int id) { currentId_ = id; }
    int CurrentId() const { return currentId_; }
    size_t Count() const { return shapes_.size(); }

  private:
    ComponentContext context_{};
    std::map<int, Rulepen::IRulepen*> shapes_;
    Foundation::CSharedPtr<Partsdeck::IRulepenFactorySet> factory_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    int window_ = -1;
    int currentId_ = -1;
};

}  // namespace Avcore
