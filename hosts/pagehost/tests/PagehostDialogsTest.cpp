// The control's dialogs (asked for by components through their file-system set, answered to the
// page as events) and the version text of "plugin.data".
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "framework/Any.h"
#include "framework/ComponentHelpers.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "hosts/pagehost/VersionFile.h"
#include "hosts/pagehost/tests/BrowserDriver.h"
#include "interfaces/IAdaptorSet.h"
#include "interfaces/ILocalFileSystemSet.h"

namespace Pagehost::testing {
namespace {

namespace com = platform::com;

// Receives page events through the adaptor set instead of through a page listener. Registering the
// set binds nothing: Fill has to run first to tie ForwardPageEvent to Forward, and from then on
// the slot holds a plain pointer to this object.
struct Adaptor {
    // The text is copied into a string, so the caller's buffer need not outlive the call.
    void Forward(const char* text) { texts.push_back(text); }
    void Fill() { set->ForwardPageEvent.bind(this, &Adaptor::Forward); }
    Foundation::CSharedPtr<Partsdeck::IAdaptorSet> set;
    std::vector<std::string> texts;
};

// Gives each test its own control whose context already holds a file-system set. A test queues the
// user's answer, asks for a dialog through the set's slots, pumps, and then reads the events the
// page got.
class PagehostDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plugin_ = browser_.CreateControl();
        ASSERT_TRUE(plugin_);
        // Zero-filled, so all the slots start empty. The control binds them when its window is
        // made, and files_ shares the set, so the tests call the very slots the control has bound.
        files_ = Foundation::MakeZeroFilledShared<Partsdeck::ILocalFileSystemSet>();
        Foundation::Any any(files_);
        Context().RegisterInterface("", Foundation::TypeNameKey<Partsdeck::ILocalFileSystemSet>(), &any);
    }
    const ComponentContext& Context() { return BrowserDriver::Control(plugin_.Get()).Context(); }
    // Kept out of SetUp because some tests must act before the window exists, such as connecting a
    // signal or checking that the slots are still empty.
    void Activate() { ASSERT_NE(window_ = browser_.Activate(plugin_.Get()), nullptr); }

    // Each event as {"event": name, "params": ...}.
    static std::vector<Json::Value> Events(const std::vector<std::string>& texts) {
        std::vector<Json::Value> events;
        for (const std::string& text : texts) {
            events.push_back(BrowserDriver::Parse(text));
        }
        return events;
    }

    // Declared before plugin_ so that it is destroyed after it: the control is released while its
    // browser still exists.
    BrowserDriver browser_;
    ComPtr<IPlugin> plugin_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    HWND window_ = nullptr;
};

TEST_F(PagehostDialogsTest, CancelledOpenDialogSendsOnlyTheFinalEvent) {
    Activate();
    auto message = browser_.Listen(plugin_.Get(), u"message");
    // The answer is queued before the request, so it is waiting when the dialog is shown.
    platform::FileDialogs::queueCancel();
    // True says only that the request was taken. The user's choice, here a cancel, arrives later
    // as an event.
    EXPECT_TRUE(files_->RequestOpenFileDialog("Pictures|*.jpg", ""));
    browser_.Pump();
    const auto events = Events(message->Texts());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "OpenFileSelected");
    EXPECT_EQ(events[0]["params"]["fileName"], "");
    // One parameter in all: a cancel is told by an empty fileName, with no extra flag.
    EXPECT_EQ(events[0]["params"].size(), 1u);
}

TEST_F(PagehostDialogsTest, ChosenFileSendsItsInfoThenTheFinalEvent) {
    Activate();
    auto message = browser_.Listen(plugin_.Get(), u"message");
    platform::FileDialogs::queueChoice("/data/clips/day.part.mp4");
    // Components ask from their own threads.
    std::thread worker([&] { files_->RequestOpenFileDialog("Videos|*.mp4", ""); });
    // The worker can be joined before Pump because a request does not wait for this thread to
    // handle messages. If it did, the join would never return.
    worker.join();
    browser_.Pump();
    const auto events = Events(message->Texts());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"], "SelectedFileInfo");
    EXPECT_EQ(events[0]["params"]["FileName"], "/data/clips/day.part.mp4");
    // The accepted type is what follows the last dot: "day.part.mp4" gives "mp4", not "part.mp4".
    EXPECT_EQ(events[0]["params"]["Accepts"], "mp4");
    EXPECT_EQ(events[0]["params"]["mode"], 0);
    EXPECT_EQ(events[1]["event"], "OpenFileSelected");
    EXPECT_EQ(events[1]["params"]["fileName"], "/data/clips/day.part.mp4");
    const auto requests = platform::FileDialogs::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, platform::DialogKind::OpenFile);
    // The control's window owns the dialog even though the request came from another thread.
    EXPECT_EQ(requests[0].owner, window_);
    EXPECT_EQ(requests[0].filter, "Videos|*.mp4");
}

TEST_F(PagehostDialogsTest, SaveDialogShowsTheDefaultNameAndSendsModeOne) {
    Activate();
    auto message = browser_.Listen(plugin_.Get(), u"message");
    platform::FileDialogs::queueChoice("/home/u/report");
    EXPECT_TRUE(files_->RequestSaveFileDialog("report", "Text|*.txt|All|*.*", ""));
    browser_.Pump();
    const auto events = Events(message->Texts());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"], "SelectedFileInfo");
    // The mode tells the two file dialogs apart in the same SelectedFileInfo event: 0 for open, 1
    // for save.
    EXPECT_EQ(events[0]["params"]["mode"], 1);
    // Without a dot the whole path is the accepted type.
    EXPECT_EQ(events[0]["params"]["Accepts"], "/home/u/report");
    EXPECT_EQ(events[1]["event"], "SaveFileSelected");
    EXPECT_EQ(events[1]["params"]["fileName"], "/home/u/report");
    const auto requests = platform::FileDialogs::requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, platform::DialogKind::SaveFile);
    EXPECT_EQ(requests[0].defaultName, "report");
    EXPECT_EQ(requests[0].filter, "Text|*.txt|All|*.*");
}

TEST_F(PagehostDialogsTest, FolderDialogSendsTheFolderTwiceOrOnlyAnEmptyFinalEvent) {
    Activate();
    auto message = browser_.Listen(plugin_.Get(), u"message");
    // Answers are used in the order they are queued: the first request gets the folder and the
    // second the cancel. That makes two events for the choice and one for the cancel, three in
    // all.
    platform::FileDialogs::queueChoice("/srv/records");
    platform::FileDialogs::queueCancel();
    files_->RequestFolderDialog("");
    files_->RequestFolderDialog("");
    browser_.Pump();
    const auto events = Events(message->Texts());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["event"], "SelectedDirectory");
    // The same folder goes out under two parameter names, PathName in the first event and path in
    // the final one, and a page may read either.
    EXPECT_EQ(events[0]["params"]["PathName"], "/srv/records");
    EXPECT_EQ(events[1]["event"], "DirectorySelected");
    EXPECT_EQ(events[1]["params"]["path"], "/srv/records");
    EXPECT_EQ(events[2]["event"], "DirectorySelected");
    EXPECT_EQ(events[2]["params"]["path"], "");
}

TEST_F(PagehostDialogsTest, WithoutAMessageFunctionTheFinalEventsCarryNoName) {
    Adaptor adaptor;
    adaptor.set = Foundation::MakeZeroFilledShared<Partsdeck::IAdaptorSet>();
    Foundation::Any any(adaptor.set);
    Context().RegisterInterface("", Foundation::TypeNameKey<Partsdeck::IAdaptorSet>(), &any);
    // Fill binds the slot only when this signal is raised, so the connection is made before the
    // window is activated.
    Foundation::ConnectHostSignal(&Context(), "InterfaceInstantiationSignal",
                                  fastdelegate::FastDelegate0<>(&adaptor, &Adaptor::Fill));
    Activate();
    platform::FileDialogs::queueChoice("/data/a.jpg");
    platform::FileDialogs::queueChoice("/data");
    files_->RequestOpenFileDialog("", "");
    files_->RequestFolderDialog("");
    browser_.Pump();
    const auto events = Events(adaptor.texts);
    // Two choices give two events, not four: with no message listener the info events are left
    // out, and the final ones come with empty names although a file and a folder were chosen.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"], "OpenFileSelected");
    EXPECT_EQ(events[0]["params"]["fileName"], "");
    EXPECT_EQ(events[1]["event"], "DirectorySelected");
    EXPECT_EQ(events[1]["params"]["path"], "");
}

TEST_F(PagehostDialogsTest, RequestsBeforeTheWindowOrAfterItAreDropped) {
    // The set's slots are bound only with the window; the control itself may still be asked.
    EXPECT_TRUE(files_->RequestOpenFileDialog.empty());
    // A request without a window still answers true, so the return value cannot show that it was
    // dropped. The empty request log at the end does.
    EXPECT_TRUE(BrowserDriver::Control(plugin_.Get()).RequestOpenFileDialog("", ""));
    Activate();
    browser_.Deactivate(plugin_.Get());
    // The slot stays bound after the window is gone, so the call is still valid and answers true,
    // but no dialog opens.
    EXPECT_TRUE(files_->RequestFolderDialog(""));
    browser_.Pump();
    EXPECT_TRUE(platform::FileDialogs::requests().empty());
}

// A first line of the version file and the text that must be read from it.
struct VersionCase {
    std::string line;
    std::string version;
};

// The text starts two characters after the colon and ends before the last quote of the line, or at
// the line's end if no quote follows the start. In a:"b"c"d the start is b, the last quote stands
// before d, and b"c remains.
TEST(PagehostVersionTest, FirstLineGivesTheVersionText) {
    const VersionCase cases[] = {
        {R"("version":"3.0.0.1")", "3.0.0.1"},
        {R"("version": "3.0.0.1")", "\"3.0.0.1"},  // the character after the colon is skipped, whatever it is
        {R"("3.2.1")", "3.2.1"},                   // no colon: from the second character
        {"\"version\":", ""},
        {"\"version\":\"", ""},
        {"", ""},
        {"x", ""},
        {"version:  9", " 9"},
        {R"(a:"b"c"d)", "b\"c"},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(VersionFromFirstLine(c.line), c.version) << c.line;
    }
}

TEST(PagehostVersionTest, ControlAnswersTheInstalledVersionOrLeavesTheResultUnset) {
    BrowserDriver browser;
    ComPtr<IPlugin> plugin = browser.CreateControl();
    // A value no file would give, so a result left alone can be told from one set to empty text.
    std::u16string version = u"unset";
    EXPECT_EQ(plugin->GetVersion(&version), com::S_OK);
    EXPECT_EQ(version, u"unset");
    {
        // Binary mode keeps the \r\n as written. The inner block closes the file, so its content
        // is on disk before the control reads it.
        std::ofstream file(browser.Folder() / kVersionFileName, std::ios::binary);
        file << "\"version\":\"3.0.7.2\"\r\nsecond line\r\n";
    }
    // The same control answered without a file before, so the file is read at the call and not
    // once at creation.
    EXPECT_EQ(plugin->GetVersion(&version), com::S_OK);
    EXPECT_EQ(version, u"3.0.7.2");
    { std::ofstream file(browser.Folder() / kVersionFileName, std::ios::binary | std::ios::trunc); }
    // An empty file is not the same as a missing one: it sets the result to empty text.
    EXPECT_EQ(plugin->GetVersion(&version), com::S_OK);
    EXPECT_EQ(version, u"");
}

}  // namespace
}  // namespace Pagehost::testing
