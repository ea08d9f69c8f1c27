/*
 * Settings go into CLauncher::CreateBrowserWindows, and the tests look at its result and at the
 * windows that then exist in the simulated desktop. The result is the number of windows made, 0
 * for a list that is empty and -1 for a refused description. Tab names are handed directly to
 * SimulatedBrowser, with no bus between.
 */
#include "hosts/pushport/CLauncher.h"

#include <gtest/gtest.h>

#include "platform/SimulatedBrowser.h"
#include "platform/Windows.h"

namespace {

using Foundation::CSettings;
using platform::SimulatedBrowser;
using platform::Windows;

class CLauncherTest : public ::testing::Test {
  protected:
    // The windows are state shared by the whole process, so each test starts from an empty desktop
    // and leaves one behind.
    void SetUp() override { Windows::resetForTests(); }
    void TearDown() override { Windows::resetForTests(); }
};

TEST_F(CLauncherTest, WithoutBrowserSettingsOneChromeWindowFollowsTheTab) {
    ASSERT_GT(CLauncher::CreateBrowserWindows(CSettings()), 0);
    // An assertion that ends the test here keeps front() from being called on an empty list.
    ASSERT_EQ(SimulatedBrowser::windows().size(), 1u);
    HWND top = SimulatedBrowser::windows().front();
    EXPECT_EQ(Windows::className(top), "Chrome_WidgetWin_1");
    SimulatedBrowser::followTabName("Cameras");
    EXPECT_EQ(Windows::title(top), "Cameras - Simulated browser");
}

TEST_F(CLauncherTest, SettingsDescribeTheWindowsAndMayStopTheFollowing) {
    CSettings settings = CSettings::FromText(R"({
        "browserTitleFollowsTab": false,
        "browserWindows": [{"class": "MozillaWindowClass", "title": "Fixed", "process": "firefox",
                            "rect": [0, 0, 800, 600]}]})");
    ASSERT_EQ(CLauncher::CreateBrowserWindows(settings), 1);
    HWND top = SimulatedBrowser::windows().back();
    EXPECT_EQ(Windows::className(top), "MozillaWindowClass");
    // With browserTitleFollowsTab false, the new tab name must leave the title from the settings
    // alone.
    SimulatedBrowser::followTabName("Other");
    EXPECT_EQ(Windows::title(top), "Fixed");
}

TEST_F(CLauncherTest, AnEmptyWindowListStartsWithoutBrowser) {
    // An empty list is a choice of no browser, unlike settings without the list, which give the
    // default window.
    EXPECT_EQ(CLauncher::CreateBrowserWindows(CSettings::FromText(R"({"browserWindows": []})")), 0);
    EXPECT_TRUE(Windows::children(Windows::desktop()).empty());
}

TEST_F(CLauncherTest, RefusedDescriptionMakesNothing) {
    std::string error;
    // The rectangle has two numbers where the accepted description above has four.
    CSettings settings = CSettings::FromText(R"({"browserWindows": [{"class": "X", "rect": [1, 2]}]})");
    EXPECT_EQ(CLauncher::CreateBrowserWindows(settings, &error), -1);
    EXPECT_FALSE(error.empty());
}

}  // namespace
