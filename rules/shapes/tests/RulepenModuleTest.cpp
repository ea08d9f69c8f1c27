// The component library as a host loads it: the four exports, its objects under their type names,
// the factory set filled on the host's signal, and a shape made through it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/SharedPtr.h"
#include "interfaces/IRulepen.h"
#include "interfaces/IRulepenFactorySet.h"
#include "framework/tests/HostTestKit.h"

namespace {

TEST(RulepenModuleTest, HostLoadsTheComponentAndMakesARectangleThroughItsFactory) {
    // Static keeps the library loaded after the test body ends, since factorySet still holds
    // functions from the library while the locals are destroyed.
    static HostTesting::ComponentLibrary component("Rulepen.so");
    ASSERT_TRUE(component.Complete()) << component.library.error();

    Foundation::CHostRegistries registries;
    ComponentContext context{};
    registries.FillContext(context);
    Foundation::CHostSignals signals;
    signals.RegisterIn(registries.Signals());
    auto factorySet = Foundation::MakeZeroFilledShared<Partsdeck::IRulepenFactorySet>();
    Foundation::Any holder(factorySet);
    // The host makes the factory set and registers it before init and load, so the component fills
    // this very object and the test can watch it through factorySet.
    registries.Interfaces().RegisterInterface("", Foundation::TypeNameKey<Partsdeck::IRulepenFactorySet>(),
                                              &holder);

    EXPECT_TRUE(component.init(&context));
    EXPECT_TRUE(component.load(&context, ""));
    EXPECT_TRUE(context.HasInterface("", "class Rulepen::CRulepenDataMgr"));
    EXPECT_TRUE(context.HasInterface("", "class Rulepen::CRulepenFactory"));
    // Loading only registers the component's objects. CreateShape stays empty until the signal is
    // emitted, so a host must not call it earlier.
    EXPECT_TRUE(factorySet->CreateShape.empty());
    signals.interfaceInstantiation.Emit();
    ASSERT_FALSE(factorySet->CreateShape.empty());

    Rulepen::IRulepen* shape = factorySet->CreateShape("Rectangle", 0, 1, nullptr);
    ASSERT_NE(shape, nullptr);
    // The return value is 0 until Init has read its data, then 9, although the JSON names just two
    // corners.
    EXPECT_EQ(shape->GetPoints(nullptr), 0);
    EXPECT_TRUE(shape->Init("Region", R"({"Rectangle":[[0,0],[8191,8191]]})", ""));
    EXPECT_EQ(shape->GetPoints(nullptr), 9);
    shape->Detach();
    EXPECT_EQ(factorySet->CreateShape("Polygon?", 0, 1, nullptr), nullptr);

    // The registries were declared before holder and so outlive it. Emptying them here leaves no
    // entry made from holder once that local is gone.
    registries.ClearMethods();
    registries.ClearInterfaces();
    component.clear(&context);
}

}  // namespace
