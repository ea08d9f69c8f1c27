// The command line's registration tokens and what registration writes and removes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hosts/pagehost/CommandLine.h"
#include "hosts/pagehost/PagehostIds.h"
#include "hosts/pagehost/PagehostProgram.h"
#include "hosts/pagehost/RegistryScripts.h"
#include "platform/RunFolder.h"

namespace Pagehost {
namespace {

using platform::com::Registry;

// A command line and the action it must lead to.
struct TokenCase {
    const char* line;
    RegistrationAction action;
};

// A token starts after any slash or dash and must run to the end of the line. In "-Embedding
// /RegServer" the rest after the dash does not match but the rest after the slash does. One
// trailing space is enough to spoil a match, and a bare "RegServer" has nothing to start it.
TEST(PagehostCommandLineTest, TokensAreTheRestOfTheLineWithoutRegardToCase) {
    const TokenCase cases[] = {
        {"/RegServer", RegistrationAction::Register},
        {"-regserver", RegistrationAction::Register},
        {"/REGSERVER", RegistrationAction::Register},
        {"/UnregServer", RegistrationAction::Unregister},
        {"-unregserver", RegistrationAction::Unregister},
        {"-Embedding /RegServer", RegistrationAction::Register},
        {"--RegServer", RegistrationAction::Register},
        {"/RegServer extra", RegistrationAction::None},
        {"/RegServer ", RegistrationAction::None},
        {"RegServer", RegistrationAction::None},
        {"/Reg", RegistrationAction::None},
        {"-Embedding", RegistrationAction::None},
        {"", RegistrationAction::None},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(FindRegistrationToken(c.line), c.action) << c.line;
    }
    // The count includes the program's name, which is left out of the joined line: three entries
    // give two words with one space between them.
    const char* argv[] = {"Pagehost", "-Embedding", "/RegServer"};
    EXPECT_EQ(JoinArguments(3, argv), "-Embedding /RegServer");
}

TEST(PagehostCommandLineTest, ExitCodesKeepFailuresVisible) {
    EXPECT_EQ(ExitCodeOf(0), 0);
    // The system keeps only the low eight bits of an exit status, so the code is the low byte of
    // the result: 0x80040151 gives 0x51.
    EXPECT_EQ(ExitCodeOf(platform::com::REGDB_E_WRITEREGDB), 0x51);
    // The low byte of this failure is 0, which would read as success, so 1 is given instead.
    EXPECT_EQ(ExitCodeOf(static_cast<int>(0x80040100u)), 1);
}

// Works on a registry file in the test's own folder and calls the scripts directly, without
// starting the program. The program path is only text to be written, and no such file has to
// exist.
class RegistrationTest : public ::testing::Test {
  protected:
    void SetUp() override { file_ = (folder_ / "pushport" / "registry.json").string(); }
    // Reads the file anew each time, so the tests see what was really saved and not a state kept
    // in memory.
    Registry Load() {
        Registry registry;
        EXPECT_TRUE(registry.Load(file_));
        return registry;
    }

    const platform::RunFolder own_{"pagehost-registration"};
    const std::filesystem::path& folder_ = own_.Path();
    std::string file_;
    const std::string program_ = "/opt/pushport/Pagehost";
};

// A value expected under a key. An empty name means the key's default value.
struct KeyCase {
    std::string key;
    std::string name;
    std::string value;
};

TEST_F(RegistrationTest, RegisterWritesTheApplicationClassAndLibraryKeys) {
    ASSERT_EQ(RegistryScripts::Register(file_, program_), platform::com::S_OK);
    // The ids are turned to text once and used both inside key paths and as values, because the
    // entries point at each other: the class names its application and type library, and the
    // program id names its class.
    const std::string clsid = CLSID_Plugin.ToString();
    const std::string appid = APPID_Pagehost.ToString();
    const std::string libid = LIBID_PAGEHOSTLib.ToString();
    const std::string root = "HKEY_CLASSES_ROOT\\";
    const std::string cls = root + "CLSID\\" + clsid;
    const KeyCase cases[] = {
        {root + "AppID\\" + appid, "", "Pagehost289.7.7.1"},
        {root + "AppID\\Pagehost289.7.7.1.EXE", "AppID", appid},
        {root + "Pagehost.Plugin.289.7.7.1", "", "Plugin Class"},
        {root + "Pagehost.Plugin.289.7.7.1\\CLSID", "", clsid},
        {root + "Pagehost.Plugin.289.7.7.1\\CurVer", "", "Pagehost.Plugin.289.7.7.1"},
        {cls, "", "Plugin Class"},
        {cls, "AppID", appid},
        {cls + "\\ProgID", "", "Pagehost.Plugin.289.7.7.1"},
        {cls + "\\VersionIndependentProgID", "", "Pagehost.Plugin.289.7.7.1"},
        {cls + "\\LocalServer32", "", program_},
        {cls + "\\ToolboxBitmap32", "", program_ + ", 101"},
        {cls + "\\MiscStatus", "", "0"},
        {cls + "\\MiscStatus\\1", "", "131473"},
        {cls + "\\TypeLib", "", libid},
        {cls + "\\Version", "", "1.0"},
        {root + "TypeLib\\" + libid + "\\1.0", "", "Pagehost 1.0 Type Library"},
        {root + "Interface\\" + IID_IPlugin.ToString(), "", "IPlugin"},
        {root + "Interface\\" + DIID__IPluginEvents.ToString(), "", "_IPluginEvents"},
    };
    Registry registry = Load();
    for (const KeyCase& c : cases) {
        EXPECT_EQ(registry.GetValue(c.key, c.name), c.value) << c.key << " " << c.name;
    }
    // These keys carry no value and matter by being there, so their presence is checked instead of
    // a value.
    for (const char* empty : {"Programmable", "Control", "Insertable"}) {
        EXPECT_TRUE(registry.KeyExists(cls + "\\" + empty)) << empty;
    }
}

TEST_F(RegistrationTest, RegisteringAgainWritesTheClassKeyAfresh) {
    // Puts a leftover subkey under the class key. Writing values over the old ones would keep it,
    // so its absence later shows that the whole key is removed first.
    Registry::Update(file_, [](Registry& registry) {
        return registry.SetValue(RegistryScripts::ClassKey() + "\\Stale", "", "old");
    });
    ASSERT_EQ(RegistryScripts::Register(file_, program_), platform::com::S_OK);
    // The second run names another program, as after a move to a new folder, and the path of the
    // last run must win.
    ASSERT_EQ(RegistryScripts::Register(file_, "/new/Pagehost"), platform::com::S_OK);
    Registry registry = Load();
    EXPECT_FALSE(registry.KeyExists(RegistryScripts::ClassKey() + "\\Stale"));
    EXPECT_EQ(registry.GetValue(RegistryScripts::ClassKey() + "\\LocalServer32", ""), "/new/Pagehost");
}

TEST_F(RegistrationTest, UnregisterRemovesOurKeysAndKeepsTheSharedRoots) {
    // Another program's class is there before ours, to show that unregistering takes our key out
    // of CLSID and not CLSID itself.
    Registry::Update(file_, [](Registry& registry) {
        return registry.SetValue("HKEY_CLASSES_ROOT\\CLSID\\{OTHER}", "", "Someone else");
    });
    ASSERT_EQ(RegistryScripts::Register(file_, program_), platform::com::S_OK);
    ASSERT_EQ(RegistryScripts::Unregister(file_), platform::com::S_OK);
    Registry registry = Load();
    for (const std::string& gone :
         {RegistryScripts::ClassKey(), RegistryScripts::ProgIdKey(), RegistryScripts::AppIdKey(),
          RegistryScripts::AppExeKey(), RegistryScripts::TypeLibKey(),
          "HKEY_CLASSES_ROOT\\Interface\\" + IID_IPlugin.ToString()}) {
        EXPECT_FALSE(registry.KeyExists(gone)) << gone;
    }
    // Other programs keep their entries under these parent keys, so they must outlive ours.
    for (const char* kept : {"AppID", "CLSID", "TypeLib", "Interface"}) {
        EXPECT_TRUE(registry.KeyExists(std::string("HKEY_CLASSES_ROOT\\") + kept)) << kept;
    }
    EXPECT_EQ(registry.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{OTHER}", ""), "Someone else");
    // Unregistering what is not there succeeds.
    EXPECT_EQ(RegistryScripts::Unregister(file_), platform::com::S_OK);
}

TEST_F(RegistrationTest, UnwritableRegistryFails) {
    // Opening a file for writing does not create its folder, so the folder has to be there first.
    std::filesystem::create_directories(folder_);
    const std::string blocked = (folder_ / "file-not-folder").string();
    { std::ofstream(blocked) << "x"; }
    // The path runs through a plain file, so neither the folder nor the registry file can be made,
    // and the failure must come back as a result code.
    EXPECT_EQ(RegistryScripts::Register(blocked + "/registry.json", program_),
              platform::com::REGDB_E_WRITEREGDB);
    // An empty path is refused with the same code.
    EXPECT_EQ(RegistryScripts::Register("", program_), platform::com::REGDB_E_WRITEREGDB);
}

}  // namespace
}  // namespace Pagehost
