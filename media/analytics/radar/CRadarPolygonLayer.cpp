/*
 * Holds polygon shapes from a shape factory in a map keyed by id, all made for the window set
 * beforehand. Adding an id takes out its old shape, stores and sets up the new one, then makes it
 * the current and only selected one. The map keeps raw pointers, and a shape is detached before
 * its entry goes, so a pointer obtained through ShapeOf should not be kept past the removal of its
 * id.
 */
#include "media/analytics/radar/CRadarPolygonLayer.h"

#include "framework/ComponentHelpers.h"

namespace Avcore {

CRadarPolygonLayer::CRadarPolygonLayer(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    factory_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRulepenFactorySet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

CRadarPolygonLayer::~CRadarPolygonLayer() {
    RemoveAllPolygons();
}

bool CRadarPolygonLayer::AddPolygon(int id, int red, int green, int blue, const char* data,
                                    const Rulepen::IRulepen::EventCallback* callback) {
    // The old shape goes before the checks below, so an add that fails leaves the id with no shape
    // at all.
    RemovePolygon(id);
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window_) : 0;
    if (!factory_ || factory_->CreateShape.empty()) {
        return false;
    }
    Rulepen::IRulepen* shape = factory_->CreateShape("Polygon", window_, player, &context_);
    if (shape == nullptr) {
        return false;
    }
    shapes_[id] = shape;
    shape->SetColor(true, 0, 0, 255);
    shape->Init("RadarPylogon", data != nullptr ? data : "", "");
    shape->Enable(true);
    shape->SetEventCallback(callback);
    shape->SetColor(false, red, green, blue);
    DeselectOthers(id);
    currentId_ = id;
    return true;
}

bool CRadarPolygonLayer::RemovePolygon(int id) {
    auto found = shapes_.find(id);
    if (found != shapes_.end()) {
        found->second->Detach();
        shapes_.erase(found);
        currentId_ = -1;
    }
    return true;
}

bool CRadarPolygonLayer::DeselectOthers(int id) {
    for (auto& [other, shape] : shapes_) {
        if (other != id) {
            shape->Select(false);
        }
    }
    return true;
}

bool CRadarPolygonLayer::RemoveAllPolygons() {
    for (auto& entry : shapes_) {
        entry.second->Detach();
    }
    shapes_.clear();
    currentId_ = -1;
    return true;
}

// Compares pointers, not contents, by walking the whole map; null or an unknown shape gives -1.
int CRadarPolygonLayer::FindPolygonId(const Rulepen::IRulepen* shape) const {
    for (const auto& [id, held] : shapes_) {
        if (held == shape) {
            return id;
        }
    }
    return -1;
}

Rulepen::IRulepen* CRadarPolygonLayer::ShapeOf(int id) const {
    auto found = shapes_.find(id);
    return found == shapes_.end() ? nullptr : found->second;
}

}  // namespace Avcore
