/*
 * Runs ModuleManager on real shared libraries that are copied into a temporary folder, through
 * scanning, initialising, object loading, lookup of functions by name and release. The fixture
 * joins the manager to host registries and a context, as a host would, and takes them down in the
 * order objects, methods, libraries. What happened inside a component is read from counters that
 * the component exports. A last test covers the capability table, which needs none of this.
 */
#include "framework/ModuleManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/tests/ModuleTestFolder.h"

namespace {

using IntFn = int (*)();
using PointerFn = void* (*)();
using TextFn = const char* (*)();

class ModuleManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Add("CompA.so", "CompA.so"));
        ASSERT_TRUE(folder.Add("CompB.so", "CompB.so"));
        ASSERT_TRUE(folder.Add("Plain.so", "Plain.so"));
        // Reelcast lies in a subfolder, so that its lookup needs a module name with a path in it.
        ASSERT_TRUE(folder.Add("Reelcast.so", "Sdkshelf/Reelcast.so"));
        manager.SetHostFolder(folder.Path());
        // The manager goes into the context, so a component's init callback can resolve functions
        // through it.
        registries.FillContext(context, &manager);
    }
    void TearDown() override {
        // Objects and methods of the components go before their libraries.
        registries.ClearMethods();
        registries.ClearInterfaces();
        manager.ClearModules();
        manager.FreeModules();
    }

    // Gives -1 when the library is not loaded or lacks the export, so a failed lookup cannot pass
    // for a counter that stands at 0.
    int Call(const char* library, const char* function) {
        IntFn fn = folder.Export<IntFn>(library, function);
        return fn != nullptr ? fn() : -1;
    }

    // Members are destroyed from the last to the first, so the folder with the library files
    // outlives the manager and the registries.
    FwTest::ModuleTestFolder folder;
    ModuleManager manager;
    Foundation::CHostRegistries registries;
    ComponentContext context{};
};

TEST_F(ModuleManagerTest, ScanKeepsOnlyComponents) {
    EXPECT_TRUE(manager.ScanModules());
    EXPECT_EQ(manager.ModuleKeys(), (std::vector<std::string>{"CompA.so", "CompB.so"}));
    EXPECT_EQ(manager.CurrentFolder(), folder.Path());
    // The plain library was unloaded again.
    EXPECT_EQ(folder.Export<IntFn>("Plain.so", "PlainValue"), nullptr);
}

TEST_F(ModuleManagerTest, InitModuleRunsOncePerLibrary) {
    manager.ScanModules();
    manager.InitModules(&context);
    manager.InitModules(&context);
    EXPECT_EQ(Call("CompA.so", "FwTestInitCount"), 1);
    EXPECT_EQ(Call("CompB.so", "FwTestInitCount"), 1);
    // The manager counts both InitModules calls, while the component's own callback ran on the
    // first one alone.
    EXPECT_EQ(manager.InitCountOf("CompA.so"), 2);
    // The init callback reached the resolver of the first caller's context.
    PointerFn resolved = folder.Export<PointerFn>("CompA.so", "FwTestResolvedAtInit");
    ASSERT_NE(resolved, nullptr);
    EXPECT_NE(resolved(), nullptr);
}

// Each LoadImplObjects call constructs a new object per component, unlike InitModules, whose
// callback runs once per library.
TEST_F(ModuleManagerTest, LoadImplObjectsRunsOnEveryHostInitialisation) {
    manager.ScanModules();
    manager.InitModules(&context);
    manager.LoadImplObjects(&context);
    EXPECT_EQ(Call("CompA.so", "FwTestConstructed"), 1);
    EXPECT_TRUE(registries.Interfaces().HasInterface("", "class FwTest::CComponentA"));
    EXPECT_TRUE(registries.Interfaces().HasInterface("", "class FwTest::CComponentB"));
    manager.LoadImplObjects(&context);
    EXPECT_EQ(Call("CompA.so", "FwTestConstructed"), 2);
    EXPECT_EQ(Call("CompB.so", "FwTestConstructed"), 2);
    // The registry kept the newer object of each class and released the older.
    EXPECT_EQ(Call("CompA.so", "FwTestLiveObjects"), 1);
    registries.ClearMethods();
    registries.ClearInterfaces();
    // The live count falls to 0 once the registries let go of the object, and the library is still
    // loaded to tell it.
    EXPECT_EQ(Call("CompA.so", "FwTestLiveObjects"), 0);
    // ClearModules runs the clear callbacks but unloads nothing: the export is called once more on
    // the next line.
    manager.ClearModules();
    EXPECT_EQ(Call("CompA.so", "FwTestClearCount"), 1);
}

TEST_F(ModuleManagerTest, SecondScanLoadsOnlyNewLibraries) {
    FwTest::ModuleTestFolder later;
    ASSERT_TRUE(later.Add("CompA.so", "CompA.so"));
    ModuleManager local;
    local.SetHostFolder(later.Path());
    EXPECT_TRUE(local.ScanModules());
    local.InitModules(&context);
    ASSERT_TRUE(later.Add("CompB.so", "CompB.so"));
    EXPECT_TRUE(local.ScanModules());
    EXPECT_EQ(local.ModuleKeys(), (std::vector<std::string>{"CompA.so", "CompB.so"}));
    // The second scan has loaded CompB but not initialised it, hence 0 until the next InitModules.
    EXPECT_EQ(later.Export<IntFn>("CompB.so", "FwTestInitCount")(), 0);
    local.InitModules(&context);
    // CompA has been through two InitModules calls by now and still counts 1.
    EXPECT_EQ(later.Export<IntFn>("CompA.so", "FwTestInitCount")(), 1);
    EXPECT_EQ(later.Export<IntFn>("CompB.so", "FwTestInitCount")(), 1);
    // TearDown knows the fixture's manager alone, so this one is freed here. No objects were
    // loaded from it, so there is nothing to clear first.
    local.FreeModules();
}

TEST_F(ModuleManagerTest, EmptyFolderScanIsFalse) {
    FwTest::ModuleTestFolder empty;
    ModuleManager local;
    local.SetHostFolder(empty.Path());
    EXPECT_FALSE(local.ScanModules());
    EXPECT_TRUE(local.ModuleKeys().empty());
    // Having no module to initialise is a success, although the scan that found none answers
    // false.
    EXPECT_TRUE(local.InitModules(&context));
}

// The library exports MEDIA_REEL_X, and asking for "REEL_X" under the backslash name reaches it.
// The slash name leads to the same file, yet there the function name is taken as it stands.
TEST_F(ModuleManagerTest, ResolvesReelcastFunctionsWithPrefixAndLoadsOnce) {
    void* first = manager.ResolveFunction("Sdkshelf\\Reelcast", "REEL_X");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<IntFn>(first)(), 42);
    EXPECT_EQ(manager.ResolveFunction("Sdkshelf\\Reelcast", "REEL_X"), first);
    // The key is the module name as the caller wrote it, not the file name it maps to.
    EXPECT_EQ(manager.ModuleKeys(), (std::vector<std::string>{"Sdkshelf\\Reelcast"}));
    // Only that module name gets the prefix.
    EXPECT_EQ(manager.ResolveFunction("Sdkshelf/Reelcast", "REEL_X"), nullptr);
    EXPECT_EQ(manager.ResolveFunction("Sdkshelf/Reelcast", "MEDIA_REEL_X"), first);
}

TEST_F(ModuleManagerTest, MissingModuleGivesNullEveryTime) {
    // The repeats show that a failed load leaves nothing behind that would change a later answer,
    // and no key either.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(manager.ResolveFunction("Sdkshelf\\Nothing", "F"), nullptr);
        EXPECT_EQ(manager.ResolveFunction("Nothing.dll", "F"), nullptr);
    }
    EXPECT_TRUE(manager.ModuleKeys().empty());
    EXPECT_EQ(manager.ResolveFunction(nullptr, "F"), nullptr);
    EXPECT_EQ(manager.ResolveFunction("Plain", nullptr), nullptr);
    // Plain can be loaded, so the null here comes from the function name of 100 characters.
    EXPECT_EQ(manager.ResolveFunction("Plain", std::string(100, 'f').c_str()), nullptr);
}

// A backslash becomes a slash, ".dll" is replaced by ".so", a name without an ending gets ".so",
// and one that has it stays as it is.
TEST_F(ModuleManagerTest, DllNamesMapToSharedObjects) {
    EXPECT_EQ(ModuleManager::ModuleFileName("Sdkshelf\\Stillpress"), "Sdkshelf/Stillpress.so");
    EXPECT_EQ(ModuleManager::ModuleFileName("Sheetio.dll"), "Sheetio.so");
    EXPECT_EQ(ModuleManager::ModuleFileName("Sheetio.so"), "Sheetio.so");
    void* plain = manager.ResolveFunction("Plain.dll", "PlainValue");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(reinterpret_cast<IntFn>(plain)(), 7);
    EXPECT_EQ(manager.ResolveFunction("Plain.dll", "Missing"), nullptr);
}

// CompA comes in through a function lookup instead of a scan, and InitModules must still run its
// callback.
TEST_F(ModuleManagerTest, ResolvedComponentJoinsLaterSteps) {
    ASSERT_NE(manager.ResolveFunction("CompA", "FwTestInitCount"), nullptr);
    manager.InitModules(&context);
    EXPECT_EQ(Call("CompA.so", "FwTestInitCount"), 1);
}

TEST_F(ModuleManagerTest, HostFolderIsTheFolderOfTheCode) {
    ModuleManager plain;
    char self[4096] = {};
    // readlink writes no terminating zero, so the array starts as zeros and its last byte is kept
    // out of the size.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    EXPECT_EQ(plain.GetHostFolder(), std::filesystem::path(self).parent_path().string());
    // Inside a component library it is that library's folder.
    manager.ScanModules();
    // The component makes a ModuleManager of its own, so the folder is worked out from code inside
    // that library.
    TextFn folderOf = folder.Export<TextFn>("CompA.so", "FwTestHostFolder");
    ASSERT_NE(folderOf, nullptr);
    EXPECT_EQ(std::string(folderOf()), folder.Path());
}

// Four threads make 20 lookups each, odd steps for Reelcast and even ones for Plain. All 80 must
// succeed, and first loads that run at the same time must still end in two modules.
TEST_F(ModuleManagerTest, ResolveFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                if (manager.ResolveFunction(i % 2 ? "Sdkshelf\\Reelcast" : "Plain",
                                            i % 2 ? "REEL_X" : "PlainValue")) {
                    found.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(found.load(), 80);
    EXPECT_EQ(manager.ModuleKeys().size(), 2u);
}

}  // namespace

#include "framework/CapabilityTable.h"

namespace {

TEST(CapabilityTableTest, OnlyTheListedCapability) {
    CapabilityTable table;
    EXPECT_TRUE(table.Supports("MethodCallExceptionCode"));
    // The name is compared with upper and lower case kept apart.
    EXPECT_FALSE(table.Supports("methodcallexceptioncode"));
    EXPECT_FALSE(table.Supports(""));
    EXPECT_FALSE(table.Supports(nullptr));
}

}  // namespace
