// Which paths a page may name: the folders of the settings ("pageFileFolders", else the default
// folder made in the user's data folder) and what a file dialog returned, compared in canonical form.
#include "framework/LocalPath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "platform/FileDialogs.h"
#include "platform/ModulePath.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh tree with "allowed/inner" and a sibling "allowed2", whose name starts
// with the same letters. Dialog state and XDG_DATA_HOME are shared by the whole process, so the
// fixture resets the one and restores the other.
class LocalPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_ / "allowed" / "inner");
        fs::create_directories(folder_ / "allowed2");
        // A path that a dialog returned is permitted, so a choice left by an earlier test could
        // let through a path that should be refused.
        platform::FileDialogs::reset();
        if (const char* data = std::getenv("XDG_DATA_HOME")) {
            dataHome_ = data;
        }
    }
    // Runs after a failed ASSERT too, so a test that leaves early does not pass its data folder on
    // to the next.
    void TearDown() override {
        platform::FileDialogs::reset();
        // Empty means the variable was unset or empty before the test, and it is then removed.
        if (dataHome_.empty()) {
            ::unsetenv("XDG_DATA_HOME");
        } else {
            ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
        }
    }
    // Joins without normalising, so backslashes and ".." reach the code under test as written.
    std::string At(const std::string& relative) const { return (folder_ / relative).string(); }

    // Must stay declared before folder_, which refers to a path inside it.
    const platform::RunFolder own_{"path-policy"};
    const fs::path& folder_ = own_.Path();
    std::string dataHome_;
};

TEST_F(LocalPathTest, InsideTheListedFoldersOnly) {
    FoundationTesting::ScopedPageFileFolders folders(At("settings.json"), {At("allowed"), "relative/folder"});
    // Both links lie inside the permitted folder and point out of it. The second one's target does
    // not exist, so the rule has to follow a link without relying on the file being there.
    fs::create_directory_symlink(At("allowed2"), At("allowed/out"));
    fs::create_symlink(At("allowed2/made.txt"), At("allowed/dangling"));
    struct Case {
        std::string path;
        bool permitted;
    };
    // Paths are judged by where they lead. "allowed/missing/../inner/x.txt" becomes
    // "allowed/inner/x.txt" although "missing" does not exist, while "allowed/../allowed2/x.txt"
    // begins with the permitted folder's text and still ends outside it.
    const std::vector<Case> cases = {
        {At("allowed"), true},
        {At("allowed/inner/new.txt"), true},
        {At("allowed\\inner\\new.txt"), true},
        {At("allowed/missing/../inner/x.txt"), true},
        {At("allowed2/x.txt"), false},  // a name that only begins like the folder's
        {At("allowed/../allowed2/x.txt"), false},
        {At("allowed/out/x.txt"), false},  // a link out of the folder
        {At("allowed/dangling"), false},   // a link to a file not made yet
        {"relative/folder/x.txt", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Foundation::IsPermittedLocalPath(c.path), c.permitted) << c.path;
    }
    // The relative entry of the settings is dropped, which is why "relative/folder/x.txt" is
    // refused above.
    EXPECT_EQ(Foundation::PageFileFolders(), std::vector<std::string>{At("allowed")});
}

TEST_F(LocalPathTest, AnEmptyListLeavesOnlyWhatADialogReturned) {
    FoundationTesting::ScopedPageFileFolders folders(At("settings.json"), {});
    // Refused before the dialog, so the permission found below can come only from the dialog's
    // answer.
    EXPECT_FALSE(Foundation::IsPermittedLocalPath(At("allowed/inner/a.txt")));
    // The choice has to be queued before openFile, which takes it as the user's answer.
    platform::FileDialogs::queueChoice(At("allowed/inner/a.txt"));
    ASSERT_TRUE(platform::FileDialogs::openFile(nullptr, "*.txt").has_value());
    EXPECT_TRUE(Foundation::IsPermittedLocalPath(At("allowed/inner/a.txt")));
    // The permission covers the chosen file alone, not its neighbours in the same folder.
    EXPECT_FALSE(Foundation::IsPermittedLocalPath(At("allowed/inner/b.txt")));
}

TEST_F(LocalPathTest, WithoutTheSettingTheDefaultFolderIsMadeAndUsed) {
    ::setenv("XDG_DATA_HOME", At("data").c_str(), 1);
    ::setenv(Foundation::CSettings::kPathVariable, At("none.json").c_str(), 1);
    const std::string expected = At("data/pushport/page-files");
    EXPECT_TRUE(Foundation::IsPermittedLocalPath(expected + "/a.txt"));
    // Neither the test nor SetUp makes this folder, so it exists because of the permission check
    // above; the order of the two lines matters.
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_FALSE(Foundation::IsPermittedLocalPath(At("data/pushport/logs/plugin.log")))
        << "not the data folder itself";
    ::unsetenv(Foundation::CSettings::kPathVariable);
}


TEST_F(LocalPathTest, TheSystemsOwnFilesNeverWhateverTheFoldersSay) {
    // A page folder that holds the settings file, the install folder and the logs still permits
    // its other files.
    ::setenv("XDG_DATA_HOME", At("data").c_str(), 1);
    fs::create_directories(At("data"));
    const std::string install = platform::ModulePath::programFolder();
    // With "/" as page folder, the folder rule admits every absolute path, so each refusal below
    // comes from the protection of the system's own files.
    FoundationTesting::ScopedPageFileFolders folders(At("data/settings.json"), {"/"});
    struct Case {
        std::string path;
        bool permitted;
    };
    // Protection also works on the resolved path: leaving the install folder by ".." and entering
    // it again by name is still refused. It matches whole names, so "settings.json.bak" is
    // permitted next to "settings.json", and "page-files" is open although the logs beside it are
    // not.
    const std::vector<Case> cases = {
        {At("data/settings.json"), false},
        {At("data/./settings.json"), false},
        {install, false},
        {install + "/Stitchery", false},
        {install + "/../" + fs::path(install).filename().string() + "/plugin.data", false},
        {At("data/pushport/Glasspane_WQ.log"), false},
        {At("data/pushport/logs/plugin.log"), false},
        {At("data/pushport/Zor_camera_internal_param.txt"), false},
        {At("data/pushport/Glasspane.log"), false},
        {At("data/pushport/page-files/a.txt"), true},
        {At("data/settings.json.bak"), true},
        {At("allowed/inner/a.txt"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Foundation::IsPermittedLocalPath(c.path), c.permitted) << c.path;
        // Both ways of asking must agree, or a path refused by one could pass through the other.
        EXPECT_EQ(Foundation::CheckLocalPath(c.path, Foundation::PathUse::Write).Permitted(), c.permitted)
            << c.path;
    }
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(LocalPathTest, ACheckedPathIsCanonicalAndARefusedOneHoldsNothing) {
    FoundationTesting::ScopedPageFileFolders folders(At("settings.json"), {At("allowed")});
    const Foundation::LocalPath inside =
        Foundation::CheckLocalPath(At("allowed\\missing\\..\\inner\\x.txt"), Foundation::PathUse::Read);
    EXPECT_TRUE(inside.Permitted());
    // Backslashes have become slashes and "missing/.." has cancelled out, so callers get the
    // resolved path and not the text they passed in.
    EXPECT_EQ(inside.Path(), At("allowed/inner/x.txt"));
    const Foundation::LocalPath outside = Foundation::CheckLocalPath("/etc/passwd", Foundation::PathUse::Read);
    EXPECT_FALSE(outside.Permitted());
    // Empty tells whether a path was given at all, not whether there is one to use. A refused path
    // is therefore not Empty, though its text is "".
    EXPECT_FALSE(outside.Empty());
    EXPECT_STREQ(outside.c_str(), "");
    const Foundation::LocalPath none = Foundation::CheckLocalPath("", Foundation::PathUse::Write);
    EXPECT_FALSE(none.Permitted());
    EXPECT_TRUE(none.Empty());
    EXPECT_FALSE(
        Foundation::CheckLocalPath(std::string_view("/srv/pages/a\0b", 8), Foundation::PathUse::Write));
}

TEST_F(LocalPathTest, AJsonMemberIsCheckedByTheSameRule) {
    FoundationTesting::ScopedPageFileFolders folders(At("settings.json"), {At("allowed")});
    Json::Value info(Json::objectValue);
    info["SaveDir"] = At("allowed/inner");
    info["other"] = "/etc";
    info["number"] = 3;
    EXPECT_TRUE(Foundation::CheckLocalPathMember(info, "SaveDir", Foundation::PathUse::Write));
    EXPECT_FALSE(Foundation::CheckLocalPathMember(info, "other", Foundation::PathUse::Write));
    // A member that is not a text counts as no path given, which differs from a path that was
    // refused; the same holds below for a value that is no object.
    EXPECT_TRUE(Foundation::CheckLocalPathMember(info, "number", Foundation::PathUse::Write).Empty());
    EXPECT_TRUE(Foundation::CheckLocalPathMember(Json::Value("x"), "SaveDir", Foundation::PathUse::Write).Empty());
}

// The check looks at a single piece of a file name, so it needs no folder and no fixture.
TEST(NamePartTest, NoSeparatorNoDotDotNoNul) {
    struct Case {
        std::string text;
        bool plain;
    };
    // Two dots in a row are refused anywhere, even in "x..y", while single dots and an empty text
    // pass. The explicit length 3 keeps the zero byte in the text, which a plain literal would end
    // at.
    const std::vector<Case> cases = {
        {"", true},           {"record_1", true},      {"a.b.mp4", true},    {"..", false},
        {"a/b", false},       {"a\\b", false},         {"../x", false},      {"x..y", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Foundation::IsPlainNamePart(c.text), c.plain) << c.text;
        EXPECT_EQ(Foundation::NamePart(c.text).Plain(), c.plain) << c.text;
    }
    // A refused part holds no text, so using it without asking Plain cannot bring the separator
    // back.
    EXPECT_EQ(Foundation::NamePart("../x").Text(), "");
}

// A method that takes a local path sees only what the rule let through; its refusal is logged with
// its name while the host runs it.
class NamedRequest final : public Foundation::IRequestText {
  public:
    // Owns the request text but keeps only the pointer to the name, which must outlive the
    // request; the test passes a literal.
    NamedRequest(std::string text, const char* name) : text_(std::move(text)), name_(name) {}
    const char* Text() override { return text_.c_str(); }
    const char* MethodName() override { return name_; }

  private:
    std::string text_;
    const char* name_;
};

// Copies the reply, since nothing here ensures that the pointer stays valid after the call. Each
// new reply replaces the last.
struct ReplyKeeper {
    void Keep(const char* text) { reply = text; }
    std::string reply;
};

// Records what its arguments held and which method name was current, so the test can see what
// arrived and not only the answer.
class PathTaker {
  public:
    bool Write(const Foundation::WritePath& path, const Foundation::NamePart& name) {
        seen = path.Path();
        named = name.Text();
        // Has to be read during the call, because the name is empty again once the method has
        // returned.
        method = std::string(Foundation::PageMethodScope::Current());
        return path.Permitted() && name.Plain();
    }
    std::string seen;
    std::string named;
    std::string method;
};

TEST_F(LocalPathTest, APathParameterIsCheckedAsItBecomesTheArgument) {
    FoundationTesting::ScopedPageFileFolders folders(At("settings.json"), {At("allowed")});
    PathTaker taker;
    // The names are bound to the parameters of Write in order, so "path" feeds the WritePath and
    // "name" the NamePart.
    std::unique_ptr<Foundation::IComInterface> method(
        Foundation::MakeComMethod(&taker, &PathTaker::Write, "path", "name"));
    EXPECT_NE(std::string(method->GetParamDescription()).find(Foundation::kLocalPathTypeText), std::string::npos);
    ReplyKeeper keeper;
    Foundation::ResultSink sink(&keeper, &ReplyKeeper::Keep);
    std::string& reply = keeper.reply;
    // Sends one call as the host would, with the request both as text and parsed, and returns the
    // method's own answer.
    const auto call = [&](const std::string& path, const std::string& name) {
        Json::Value request(Json::objectValue);
        request["params"]["path"] = path;
        request["params"]["name"] = name;
        const std::string text = request.toStyledString();
        Json::Value parsed;
        Foundation::ParseJson(text, parsed);
        NamedRequest named(text, "WriteSomething");
        // A refused path is no mismatch: matching and invoking succeed in either case, and the
        // refusal shows only in the arguments and the result.
        EXPECT_TRUE(method->MatchParsedParams(2, parsed["params"], named));
        EXPECT_TRUE(method->InvokeParsed(1, parsed["params"], named, &sink));
        Json::Value answer;
        Foundation::ParseJson(reply, answer);
        return answer["result"].asBool();
    };
    EXPECT_TRUE(call(At("allowed/a.txt"), "a"));
    EXPECT_EQ(taker.seen, At("allowed/a.txt"));
    EXPECT_EQ(taker.method, "WriteSomething");
    // Taken just before the refused call, so that the difference counts that call alone.
    const unsigned long linesBefore = Foundation::FormattedLogLineCount();
    EXPECT_FALSE(call(At("allowed/../outside.txt"), "a"));
    // The earlier call left a path here, so the empty text proves that the method did run and was
    // handed nothing.
    EXPECT_EQ(taker.seen, "");
    EXPECT_EQ(Foundation::FormattedLogLineCount(), linesBefore + 1) << "one line per refusal";
    // The path is good this time, so the false answer is due to the name.
    EXPECT_FALSE(call(At("allowed/a.txt"), "../a"));
    EXPECT_EQ(taker.named, "");
    EXPECT_EQ(Foundation::PageMethodScope::Current(), "");
}

}  // namespace
