// The component library as a host loads it: the four exports, one adaptor, playback, region clip and
// analysis-shape object per plugin under its type name, and plugins that activate independently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "adaptor/tests/AdaptorHost.h"
#include "framework/tests/HostTestKit.h"

namespace {

TEST(TilebridgeModuleTest, TwoPluginsGetTwoIndependentAdaptors) {
    static HostTesting::ComponentLibrary component("Tilebridge.so");
    ASSERT_TRUE(component.Complete()) << component.library.error();

    AdaptorTesting::AdaptorHost first;
    AdaptorTesting::AdaptorHost second;
    EXPECT_TRUE(component.init(&first.context));
    EXPECT_TRUE(component.load(&first.context, ""));
    EXPECT_TRUE(component.init(&second.context));
    EXPECT_TRUE(component.load(&second.context, ""));
    const char* type = Foundation::TypeNameKey<Tilebridge::CTilebridge>();
    EXPECT_STREQ(type, "class Tilebridge::CTilebridge");
    ASSERT_TRUE(first.context.HasInterface("", type));
    ASSERT_TRUE(second.context.HasInterface("", type));
    EXPECT_TRUE(first.context.HasInterface("", "class Tilebridge::CPlayback"));
    EXPECT_TRUE(first.context.HasInterface("", "class Tilebridge::CRegionClip"));
    EXPECT_TRUE(first.context.HasInterface("", "class Tilebridge::CVideoAnalyse"));
    // The region clip is every page's, from the start.
    EXPECT_EQ(first.RegisteredNames(), std::vector<std::string>{"RegionClip"});
    first.Start();
    second.Start();
    EXPECT_EQ(first.protocols.size(), 1u);
    EXPECT_EQ(second.protocols.size(), 1u);

    first.SetWebType("gen4.0");
    // After the region clip: the adaptor's 41, the playback object's 7, the analysis shapes' 18.
    EXPECT_EQ(first.RegisteredNames().size(), 67u);
    EXPECT_EQ(first.RegisteredNames()[42], "DownloadByTimeEx");
    EXPECT_EQ(first.RegisteredNames()[49], "EnableVideoAnalyseModule");
    EXPECT_EQ(second.RegisteredNames(), std::vector<std::string>{"RegionClip"});
    EXPECT_FALSE(first.adaptorSet->ForwardPageEvent.empty());
    EXPECT_TRUE(second.adaptorSet->ForwardPageEvent.empty());
    EXPECT_EQ(second.Call("CheckFuncSupport", Json::Value(Json::objectValue))["ExceptionCode"], 1);
    Json::Value params(Json::objectValue);
    params["funcType"] = 1;
    EXPECT_EQ(first.Call("CheckFuncSupport", params)["result"], true);

    first.registries.ClearMethods();
    first.registries.ClearInterfaces();
    second.registries.ClearMethods();
    second.registries.ClearInterfaces();
    component.clear(&first.context);
    component.clear(&second.context);
}

}  // namespace
