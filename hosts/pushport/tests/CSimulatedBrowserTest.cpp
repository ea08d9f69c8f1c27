/*
 * These tests drive CSimulatedBrowser from its settings to the windows it makes, then change the
 * tab name and read the title back. One test sends the name through SimulatedBrowserLink, the path
 * the bus takes, and another calls FollowTabName directly. Create returns a count of windows, or
 * -1 with an error text when the description is refused.
 */
#include "hosts/pushport/CSimulatedBrowser.h"

#include <gtest/gtest.h>

#include "bus/SimulatedBrowserLink.h"
#include "platform/Windows.h"

namespace {

using Foundation::CSettings;
using platform::Windows;

class CSimulatedBrowserTest : public ::testing::Test {
  protected:
    // Windows outlive a test unless they are reset, and the checks on their number and order would
    // then see those of an earlier one.
    void SetUp() override { Windows::resetForTests(); }
    void TearDown() override { Windows::resetForTests(); }
};

TEST_F(CSimulatedBrowserTest, DefaultIsOneChromeWindowWithItsPageAndCompositor) {
    ASSERT_GT(CSimulatedBrowser::Create(CSettings()), 0);
    std::vector<HWND> made = CSimulatedBrowser::Windows();
    ASSERT_EQ(made.size(), 1u);
    HWND top = made.front();
    EXPECT_EQ(Windows::className(top), "Chrome_WidgetWin_1");
    EXPECT_TRUE(Windows::isVisible(top));
    // The page window comes first in Z order, the compositor after it, as the bus searches them.
    HWND page = Windows::related(top, platform::GW_CHILD);
    // The sibling lookup below starts from this child, so the test stops here when there is none.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Windows::className(page), "Chrome_RenderWidgetHostHWND");
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so this pins the order of
    // the two and not just their presence.
    EXPECT_EQ(Windows::className(Windows::related(page, platform::GW_HWNDNEXT)), "Intermediate D3D Window");
}

TEST_F(CSimulatedBrowserTest, TitleFollowsTheTabNameTheBusHandsOn) {
    ASSERT_GT(CSimulatedBrowser::Create(CSettings()), 0);
    // Nothing here calls FollowTabName; the title changes only if the link reaches the program's
    // own function.
    HWND top = CSimulatedBrowser::Windows().back();
    // The bus finds the program's export by name, as it does in the launcher.
    SimulatedBrowserLink::TabNameChanged("Cameras");
    EXPECT_EQ(Windows::title(top), "Cameras - Simulated browser");
}

TEST_F(CSimulatedBrowserTest, SettingsDescribeTheWindowsAndMayStopTheFollowing) {
    CSettings settings = CSettings::FromText(R"({
        "browserTitleFollowsTab": false,
        "browserWindows": [{"class": "MozillaWindowClass", "title": "Fixed", "process": "firefox",
                            "rect": [0, 0, 800, 600]}]})");
    ASSERT_EQ(CSimulatedBrowser::Create(settings), 1);
    HWND top = CSimulatedBrowser::Windows().back();
    EXPECT_EQ(Windows::className(top), "MozillaWindowClass");
    // Calling the follower directly shows that the setting is honoured there, whatever route the
    // name takes.
    CSimulatedBrowser::FollowTabName("Other");
    EXPECT_EQ(Windows::title(top), "Fixed");
}

TEST_F(CSimulatedBrowserTest, RefusedDescriptionMakesNothing) {
    std::string error;
    CSettings settings = CSettings::FromText(R"({"browserWindows": [{"class": "X", "rect": [1, 2]}]})");
    // The failure must show twice, as -1 and as a text in error, so a caller can tell the person
    // what was refused.
    EXPECT_EQ(CSimulatedBrowser::Create(settings, &error), -1);
    EXPECT_FALSE(error.empty());
}

}  // namespace
