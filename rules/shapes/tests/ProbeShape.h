#pragma once
// A shape of the tests' own: it tells what its draws found published, and counts its deletions.
#include <atomic>
#include <functional>

#include "rules/shapes/CRulepen.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace RulepenTesting {

class ProbeShape final : public Rulepen::CRulepen {
  public:
    using CRulepen::CRulepen;
    ~ProbeShape() override { ++deletions; }

    bool Init(const char* markedName, const char* /*data*/, const char* /*param*/) override {
        markedName_ = markedName != nullptr ? markedName : "";
        return true;
    }
    bool Draw(int, long, HDC) override {
        Rulepen::ShapeDrawState state;
        PointsSnapshot points;
        const bool both = TakeSnapshots(state, points);
        ++draws;
        if (onDraw) {
            onDraw();
        }
        if (both) {
            ++completeDraws;
            lastShown = state.shown;
        }
        return true;
    }

    static inline std::atomic<int> deletions{0};
    // Runs inside every draw, on the drawing thread; set before the first draw.
    std::function<void()> onDraw;
    std::atomic<int> draws{0};
    std::atomic<int> completeDraws{0};
    std::atomic<bool> lastShown{false};
};

inline bool RegisterProbeShape() {
    return Rulepen::ShapeTypeRegistry::Instance().Register("TestProbe", &Rulepen::CreateShapeOf<ProbeShape>);
}

}  // namespace RulepenTesting
