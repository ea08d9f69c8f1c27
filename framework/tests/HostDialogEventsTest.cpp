/*
 * Checks how the outcome of a folder, open or save dialog becomes a list of page events, and how
 * one event becomes JSON text. A path of nullopt stands for a cancelled dialog. Names reduces a
 * list to its event names, which are compared with ASSERT_EQ so that a list of the wrong length
 * ends the test before it is indexed.
 */
#include "framework/HostDialogEvents.h"

#include <gtest/gtest.h>

namespace {

using Foundation::HostPageEvent;

std::vector<std::string> Names(const std::vector<HostPageEvent>& events) {
    std::vector<std::string> names;
    for (const HostPageEvent& each : events) {
        names.push_back(each.event);
    }
    return names;
}

TEST(HostDialogEventsTest, AcceptsIsTheTextAfterTheNamesLastDot) {
    EXPECT_EQ(Foundation::AcceptsOf("/a/b.tar.gz"), "gz");
    // Without a dot the whole text comes back, folders included, while a trailing dot gives an
    // empty text.
    EXPECT_EQ(Foundation::AcceptsOf("/a/noext"), "/a/noext");
    EXPECT_EQ(Foundation::AcceptsOf("name."), "");
    EXPECT_EQ(Foundation::AcceptsOf("/a.b/noext"), "/a.b/noext") << "a folder's dot is no extension";
}

TEST(HostDialogEventsTest, FolderChosenGivesBothEvents) {
    auto events = Foundation::FolderDialogEvents(std::string("/data/pictures"));
    // The order is part of the check, and the two events carry the same folder under different
    // keys.
    ASSERT_EQ(Names(events), (std::vector<std::string>{"SelectedDirectory", "DirectorySelected"}));
    EXPECT_EQ(events[0].params["PathName"], "/data/pictures");
    EXPECT_EQ(events[1].params["path"], "/data/pictures");
}

TEST(HostDialogEventsTest, CancelledDialogsSendOnlyTheClosingEventWithAnEmptyName) {
    auto folder = Foundation::FolderDialogEvents(std::nullopt);
    ASSERT_EQ(Names(folder), std::vector<std::string>{"DirectorySelected"});
    EXPECT_EQ(folder[0].params["path"], "");
    // A length of 0 is a given length, not a missing one, so the event must still carry it.
    auto open = Foundation::OpenFileDialogEvents(std::nullopt, Json::Int64(0));
    ASSERT_EQ(Names(open), std::vector<std::string>{"OpenFileSelected"});
    EXPECT_EQ(open[0].params["fileName"], "");
    EXPECT_EQ(open[0].params["fileLength"], 0);
    auto save = Foundation::SaveFileDialogEvents(std::nullopt);
    ASSERT_EQ(Names(save), std::vector<std::string>{"SaveFileSelected"});
    EXPECT_EQ(save[0].params["fileName"], "");
}

TEST(HostDialogEventsTest, OpenFileCarriesTheLengthOnlyWhenGiven) {
    auto withLength = Foundation::OpenFileDialogEvents(std::string("/v/clip.dav"), Json::Int64(1234));
    ASSERT_EQ(Names(withLength), (std::vector<std::string>{"SelectedFileInfo", "OpenFileSelected"}));
    EXPECT_EQ(withLength[0].params["FileName"], "/v/clip.dav");
    EXPECT_EQ(withLength[0].params["Accepts"], "dav");
    EXPECT_EQ(withLength[0].params["mode"], Foundation::kOpenFileDialogMode);
    EXPECT_EQ(withLength[0].params["fileLength"], 1234);
    EXPECT_EQ(withLength[1].params["fileLength"], 1234);
    auto without = Foundation::OpenFileDialogEvents(std::string("/v/clip.dav"), std::nullopt);
    // isMember is needed here because operator[] on a non-const Json::Value would add the missing
    // member as null.
    EXPECT_FALSE(without[0].params.isMember("fileLength"));
    EXPECT_FALSE(without[1].params.isMember("fileLength"));
}

TEST(HostDialogEventsTest, SaveFileNamesTheSaveMode) {
    auto events = Foundation::SaveFileDialogEvents(std::string("/v/out.jpg"));
    ASSERT_EQ(Names(events), (std::vector<std::string>{"SelectedFileInfo", "SaveFileSelected"}));
    EXPECT_EQ(events[0].params["mode"], Foundation::kSaveFileDialogMode);
    EXPECT_EQ(events[1].params["fileName"], "/v/out.jpg");
}

TEST(HostDialogEventsTest, PageEventTextParsesBackToEventAndParams) {
    Json::Value params(Json::objectValue);
    params["path"] = "/x";
    Json::Value parsed;
    std::string text = Foundation::PageEventText("DirectorySelected", params);
    // Parsing the text back keeps the check independent of member order and spacing.
    ASSERT_TRUE(Json::Reader().parse(text, parsed));
    EXPECT_EQ(parsed["event"], "DirectorySelected");
    EXPECT_EQ(parsed["params"]["path"], "/x");
}

}  // namespace
