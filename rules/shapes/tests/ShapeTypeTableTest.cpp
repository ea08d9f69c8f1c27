// Every shape type name the component registers, made through the factory set: the class each one
// creates (the line names also their line mode), and names that are not registered.
#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

#include "rules/shapes/CArrowLineShape.h"
#include "rules/shapes/CBigSmallFilter.h"
#include "rules/shapes/CBigSmallRectangle.h"
#include "rules/shapes/CCalibrationRegion.h"
#include "rules/shapes/CComposeShape.h"
#include "rules/shapes/CDetectLineShape.h"
#include "rules/shapes/CGridShape.h"
#include "rules/shapes/CLineShape.h"
#include "rules/shapes/COvalShape.h"
#include "rules/shapes/CParkingDetectionShape.h"
#include "rules/shapes/CPixelRectangle.h"
#include "rules/shapes/CPointShape.h"
#include "rules/shapes/CPolygonShape.h"
#include "rules/shapes/CProgressShap.h"
#include "rules/shapes/CRectAddSubRectShape.h"
#include "rules/shapes/CRectangleShape.h"
#include "rules/shapes/CRegionClip.h"
#include "rules/shapes/CSpotShape.h"
#include "rules/shapes/CUpDownLineShape.h"
#include "rules/shapes/CUserComposeShape.h"
#include "rules/shapes/CVideoClip.h"
#include "rules/shapes/CXLaneShape.h"
#include "rules/shapes/ClimitRectangleShape.h"
#include "rules/shapes/ShapeTypeRegistry.h"
#include "rules/shapes/tests/RulepenHost.h"

namespace {

using namespace Rulepen;

struct TypeCase {
    const char* name;
    // A type_index can be copied and compared, which a plain type_info reference in a table row
    // would not allow as easily.
    std::type_index type;
    int lineMode;  // -1: not a line
};

// The test walks this table and not the registry, so a newly registered name needs a row of its
// own to be checked. Several names may share a class: Rect and Rectangle do, and LineShape,
// Horizontal and Vertical differ only in their line mode.
const TypeCase kTable[] = {
    {"ArrowLineShape", typeid(CArrowLineShape), -1},
    {"BigSmallFilterBox", typeid(CBigSmallFilter), -1},
    {"BigSmallRectangle", typeid(CBigSmallRectangle), -1},
    {"CalibrateRegion", typeid(CCalibrationRegion), -1},
    {"CaptureLine", typeid(CCaptureLineShape), -1},
    {"ComposeShape", typeid(CComposeShape), -1},
    {"DetectLine", typeid(CDetectLineShape), -1},
    {"GridShape", typeid(CGridShape), -1},
    {"LimitRectangleShape", typeid(ClimitRectangleShape), -1},
    {"LineShape", typeid(CLineShape), CLineShape::kFree},
    {"Horizontal", typeid(CLineShape), CLineShape::kHorizontal},
    {"Vertical", typeid(CLineShape), CLineShape::kVertical},
    {"TarnLineShape", typeid(CTarnLineShape), -1},
    {"OvalShape", typeid(COvalShape), -1},
    {"ParkingDetection", typeid(CParkingDetectionShape), -1},
    {"PixelRectangle", typeid(CPixelRectangle), -1},
    {"PointShape", typeid(CPointShape), -1},
    {"Polygon", typeid(CPolygonShape), -1},
    {"Progress", typeid(CProgressShap), -1},
    {"RectAddSubRectShape", typeid(CRectAddSubRectShape), -1},
    {"Rect", typeid(CRectangleShape), -1},
    {"Rectangle", typeid(CRectangleShape), -1},
    {"RegionClip", typeid(CRegionClip), -1},
    {"ReSpot", typeid(CReSpotShape), -1},
    {"ScaleRectangle", typeid(CScaleRectangle), -1},
    {"Spot", typeid(CSpotShape), -1},
    {"UpDownLine", typeid(CUpDownLineShape), -1},
    {"UserComposeShape", typeid(CUserComposeShape), -1},
    {"VideoClip", typeid(CVideoClip), -1},
    {"XLaneShape", typeid(CXLaneShape), -1},
};

class ShapeTypeTableTest : public RulepenTesting::RulepenHost {
  protected:
    void SetUp() override {
        RulepenHost::SetUp();
        // The 8 is the number that the tests pass to CreateShape and to Connections, so the three
        // must stay the same. The base SetUp has to run first, as the window is added to the host
        // it prepares.
        AddWindow(0, 8, wpRect{0, 0, 704, 576});
    }
};

TEST_F(ShapeTypeTableTest, EveryTypeNameCreatesItsClass) {
    for (const TypeCase& c : kTable) {
        IRulepen* made = factorySet_->CreateShape(c.name, 0, 8, nullptr);
        ASSERT_NE(made, nullptr) << c.name;
        // This cast is not checked at run time. It relies on the factory making nothing but
        // CRulepen objects.
        auto* shape = static_cast<CRulepen*>(made);
        // Through a reference to a polymorphic object typeid gives the actual class, so a class
        // derived from the expected one fails here too.
        EXPECT_EQ(std::type_index(typeid(*shape)), c.type) << c.name;
        if (c.lineMode >= 0) {
            auto* line = dynamic_cast<CLineShape*>(shape);
            ASSERT_NE(line, nullptr) << c.name;
            EXPECT_EQ(line->LineKind(), c.lineMode) << c.name;
        }
        made->Detach();
    }
    // The connections are counted after the posted work has run, so one that is dropped only there
    // counts as dropped as well.
    RunPosted();
    EXPECT_EQ(players_.Connections(8), 0u);
}

TEST_F(ShapeTypeTableTest, NamesAreCaseSensitiveAndUnknownOnesMakeNothing) {
    // Two names differ from registered ones only in case, "Lane" is just a part of XLaneShape, and
    // the last is empty, so neither a loose nor a partial match passes.
    for (const char* name : {"rectangle", "xlaneshape", "Lane", ""}) {
        EXPECT_EQ(factorySet_->CreateShape(name, 0, 8, nullptr), nullptr) << name;
        // A null from the factory alone could also come from a failed creation. Asking the
        // registry shows that the name itself is unknown.
        EXPECT_FALSE(ShapeTypeRegistry::Instance().IsRegistered(name)) << name;
    }
    // A refused name must leave nothing connected to the window either.
    EXPECT_EQ(players_.Connections(8), 0u);
}

}  // namespace
