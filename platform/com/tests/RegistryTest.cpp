// The registry stand-in: keys, values, the file and concurrent updates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/RunFolder.h"
#include "platform/com/Registry.h"

namespace platform::com {
namespace {

class RegistryTest : public ::testing::Test {
  protected:
    // The order of these members matters: the folder must exist before the reference to its path
    // is bound, and the file name is built from that reference.
    const platform::RunFolder own_{"registry-test"};
    const std::filesystem::path& folder_ = own_.Path();
    // The "conf" folder is not created here, so loading meets a missing folder and saving has to
    // create it.
    const std::string file_ = (folder_ / "conf" / "registry.json").string();
};

TEST_F(RegistryTest, KeysAndValuesIgnoreCaseAndKeepTheirSpelling) {
    Registry registry;
    ASSERT_TRUE(registry.SetValue("HKEY_CLASSES_ROOT\\CLSID\\{A}\\LocalServer32", "", "/opt/x"));
    EXPECT_EQ(registry.GetValue("hkey_classes_root\\clsid\\{a}\\localserver32", ""), "/opt/x");
    ASSERT_TRUE(registry.SetValue("HKEY_CLASSES_ROOT\\clsid\\{A}", "AppID", "one"));
    // Writes to the value set just before, under another case. The text is replaced, but the name
    // keeps its first spelling, so one value named AppID remains.
    ASSERT_TRUE(registry.SetValue("HKEY_CLASSES_ROOT\\CLSID\\{A}", "appid", "two"));
    EXPECT_EQ(registry.ValueNames("HKEY_CLASSES_ROOT\\CLSID\\{A}"), std::vector<std::string>{"AppID"});
    EXPECT_EQ(registry.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{A}", "AppID"), "two");
    // The lower-case "clsid" used above found the existing key instead of adding a second one.
    EXPECT_EQ(registry.SubKeys("HKEY_CLASSES_ROOT"), std::vector<std::string>{"CLSID"});
    EXPECT_FALSE(registry.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{A}", "Missing"));
}

TEST_F(RegistryTest, DeletingAKeyTakesEverythingBelowIt) {
    Registry registry;
    registry.SetValue("R\\CLSID\\{A}\\MiscStatus\\1", "", "131473");
    registry.CreateKey("R\\CLSID\\{B}");
    EXPECT_TRUE(registry.DeleteKey("r\\clsid\\{a}"));
    EXPECT_FALSE(registry.KeyExists("R\\CLSID\\{A}\\MiscStatus"));
    EXPECT_TRUE(registry.KeyExists("R\\CLSID\\{B}"));
    // The key is already gone, so deleting it again fails, and the empty path names no key that
    // can be deleted.
    EXPECT_FALSE(registry.DeleteKey("R\\CLSID\\{A}"));
    EXPECT_FALSE(registry.DeleteKey(""));
}

TEST_F(RegistryTest, PathsWithEmptyKeyNamesAreRefused) {
    Registry registry;
    // An empty path, then a separator at the start, at the end and doubled in the middle.
    for (const char* path : {"", "\\A", "A\\", "A\\\\B"}) {
        EXPECT_FALSE(registry.CreateKey(path)) << path;
        EXPECT_FALSE(registry.SetValue(path, "", "x")) << path;
    }
    // A refused path must leave nothing behind, not even the valid "A" that comes before the empty
    // name.
    EXPECT_TRUE(registry.Empty());
}

TEST_F(RegistryTest, SavedFileLoadsBackAndMissingFileIsEmpty) {
    Registry missing;
    ASSERT_TRUE(missing.Load(file_));
    EXPECT_TRUE(missing.Empty());

    Registry registry;
    // The literal is split because the "f" that follows is a hexadecimal digit and would be taken
    // into the escape.
    registry.SetValue("R\\Key\\Sub", "",
                      "d\xC3\xA9"
                      "faut");
    registry.SetValue("R\\Key", "name", "value");
    ASSERT_TRUE(registry.Save(file_));

    Registry loaded;
    ASSERT_TRUE(loaded.Load(file_));
    EXPECT_EQ(loaded.GetValue("R\\Key\\Sub", ""),
              "d\xC3\xA9"
              "faut");
    EXPECT_EQ(loaded.GetValue("R\\Key", "name"), "value");
}

TEST_F(RegistryTest, BrokenFileIsRefusedAndUpdateDoesNotOverwriteIt) {
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path());
    // Text that is not JSON, a top level that is not an object, a value that is not text, and a
    // key name containing the path separator.
    for (const char* text : {"not json", "[1,2]", "{\"values\":{\"\":3}}", "{\"keys\":{\"a\\\\b\":{}}}"}) {
        std::ofstream(file_, std::ios::trunc) << text;
        Registry registry;
        // Set beforehand to show that a failed load keeps the content already there.
        registry.SetValue("Kept", "", "yes");
        EXPECT_FALSE(registry.Load(file_)) << text;
        EXPECT_EQ(registry.GetValue("Kept", ""), "yes");
        // Creating "X" would succeed, so the false answer comes from the load, and nothing may be
        // saved.
        EXPECT_FALSE(Registry::Update(file_, [](Registry& r) { return r.CreateKey("X"); })) << text;
    }
    std::ifstream in(file_);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file still holds the last of the broken texts, byte for byte.
    EXPECT_EQ(content, "{\"keys\":{\"a\\\\b\":{}}}");
}

TEST_F(RegistryTest, ConcurrentUpdatesLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each call adds a key of its own. If two threads loaded the same state, the later
                // save would drop the other's key and the total would fall short of 4 * 10 = 40.
                Registry::Update(file_, [&](Registry& r) {
                    return r.CreateKey("R\\k" + std::to_string(t) + "_" + std::to_string(i));
                });
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Registry registry;
    ASSERT_TRUE(registry.Load(file_));
    EXPECT_EQ(registry.SubKeys("R").size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(RegistryTest, DefaultFileFollowsTheEnvironment) {
    const char* saved[] = {"PUSHPORT_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
    // The values are copied because later changes to the environment can invalidate the pointers
    // from getenv. An empty optional marks a variable that was not set, which differs from one set
    // to "".
    std::vector<std::optional<std::string>> old;
    for (const char* name : saved) {
        const char* value = std::getenv(name);
        old.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", "/home/u", 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("PUSHPORT_REGISTRY");
    // The variables are set from the weakest to the strongest, so each new one must override those
    // before it. These checks are EXPECT, not ASSERT, so a mismatch still reaches the loop that
    // restores the environment.
    EXPECT_EQ(Registry::DefaultFile(), "/home/u/.config/pushport/registry.json");
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(Registry::DefaultFile(), "/cfg/pushport/registry.json");
    ::setenv("PUSHPORT_REGISTRY", "/srv/pages/r.json", 1);
    EXPECT_EQ(Registry::DefaultFile(), "/srv/pages/r.json");
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i]) {
            ::setenv(saved[i], old[i]->c_str(), 1);
        } else {
            ::unsetenv(saved[i]);
        }
    }
}

}  // namespace
}  // namespace platform::com
