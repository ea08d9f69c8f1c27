/*
 * Checks a registry that holds shared objects, wrapped in Any, under an object name together with
 * a type key. Two tests watch destructors, by counting or logging them, to see exactly when the
 * registry gives up its share. The last test takes two component libraries through scanning,
 * initialising, loading and a signal, compares the set each one saw with the host's, and then
 * takes everything down in reverse dependency order.
 */
#include "framework/InterfaceRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "framework/SharedPtr.h"
#include "framework/tests/ModuleTestFolder.h"
#include "framework/tests/modules/FwTestSharedSet.h"

namespace {

// Counts its destructions in an int owned by the test, so the count can be read after the object
// is gone.
struct Tracked {
    explicit Tracked(int* destroyed) : destroyed(destroyed) {}
    ~Tracked() { ++*destroyed; }
    int* destroyed;
};

TEST(InterfaceRegistryTest, SecondRegistrationUnderOneKeyReleasesTheFirst) {
    int destroyed = 0;
    Foundation::InterfaceRegistry registry;
    {
        Foundation::Any first(Foundation::CSharedPtr<Tracked>(new Tracked(&destroyed)));
        Foundation::Any second(Foundation::CSharedPtr<Tracked>(new Tracked(&destroyed)));
        EXPECT_TRUE(registry.RegisterInterface("", "class T", &first));
        EXPECT_TRUE(registry.RegisterInterface("", "class T", &second));
    }
    // The block has dropped the test's own shares, so what lives now lives through the registry
    // alone. The replaced object is gone and the second one remains.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(registry.Size(), 1u);
    registry.Clear();
    EXPECT_EQ(destroyed, 2);
}

// A component's object that still reaches another component's set from its destructor.
struct Dependent {
    Dependent(std::string name, Foundation::InterfaceRegistry* registry, std::vector<std::string>* log)
        : name(std::move(name)), registry(registry), log(log) {}
    // Calls back into the registry while that is replacing or clearing entries, so the registry
    // must be usable at the moment it releases an object.
    ~Dependent() {
        log->push_back(name + (registry->HasInterface("", "timers") ? " (timers there)" : " (timers gone)"));
    }
    std::string name;
    Foundation::InterfaceRegistry* registry;
    std::vector<std::string>* log;
};

TEST(InterfaceRegistryTest, ClearReleasesTheNewestRegistrationFirst) {
    Foundation::InterfaceRegistry registry;
    std::vector<std::string> log;
    auto add = [&](const char* name) {
        // This share ends with the lambda, which leaves the registry as the sole owner; otherwise
        // the destructors would not run when an entry goes.
        Foundation::Any value(Foundation::CSharedPtr<Dependent>(new Dependent(name, &registry, &log)));
        registry.RegisterInterface("", name, &value);
    };
    // Key order differs from registration order: "timers" sorts after "live" and "alarm".
    add("timers");
    add("live");
    add("alarm");
    add("live");  // registered anew: now the newest
    // Replacing "live" released the older object at once, with "timers" still registered.
    ASSERT_EQ(log, (std::vector<std::string>{"live (timers there)"}));
    log.clear();
    registry.Clear();
    // The order is now timers, alarm, live, and it is released from the back. "timers" no longer
    // finds its own entry, so an entry is taken out before its object is destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"live (timers there)", "alarm (timers there)", "timers (timers gone)"}));
    EXPECT_TRUE(registry.Empty());
}

TEST(InterfaceRegistryTest, ObjectNamesKeepIndependentEntries) {
    Foundation::InterfaceRegistry registry;
    Foundation::CSharedPtr<int> plain(new int(1));
    Foundation::CSharedPtr<int> protocol(new int(2));
    Foundation::Any a(plain);
    Foundation::Any b(protocol);
    registry.RegisterInterface("", "struct S", &a);
    registry.RegisterInterface("Protocol2", "struct S", &b);
    EXPECT_EQ(*Foundation::any_cast<Foundation::CSharedPtr<int>>(registry.GetInterface("", "struct S")), 1);
    EXPECT_EQ(
        *Foundation::any_cast<Foundation::CSharedPtr<int>>(registry.GetInterface("Protocol2", "struct S")),
        2);
    // The type key is known, but not under this object name.
    EXPECT_FALSE(registry.HasInterface("Protocol3", "struct S"));
    EXPECT_EQ(plain.use_count(), 3);  // ours, a's and the registry's
}

TEST(InterfaceRegistryTest, NullNamesAreRefused) {
    Foundation::InterfaceRegistry registry;
    Foundation::Any value(Foundation::CSharedPtr<int>(new int(1)));
    EXPECT_FALSE(registry.RegisterInterface(nullptr, "t", &value));
    EXPECT_FALSE(registry.RegisterInterface("", nullptr, &value));
    EXPECT_FALSE(registry.HasInterface(nullptr, "t"));
    // A null name in a lookup gives an empty Any, just as an unknown key does.
    EXPECT_TRUE(registry.GetInterface("", nullptr).empty());
    EXPECT_TRUE(registry.GetInterface("", "absent").empty());
}

// Two component libraries fetch or create one set through the host's registry.
TEST(InterfaceRegistryTest, TypeNameKeysMatchAcrossLibraries) {
    FwTest::ModuleTestFolder folder;
    ASSERT_TRUE(folder.Add("CompA.so", "CompA.so"));
    ASSERT_TRUE(folder.Add("CompB.so", "CompB.so"));
    std::vector<std::string> sent;
    struct Collector {
        std::vector<std::string>* sent;
        void Send(const char* text) { sent->emplace_back(text); }
    } collector{&sent};
    ModuleManager manager;
    manager.SetHostFolder(folder.Path());
    Foundation::CHostRegistries host(Foundation::CPageCallDispatcher::TextSink(&collector, &Collector::Send));
    ComponentContext context{};
    host.FillContext(context, &manager);
    Foundation::CSignal0<> instantiation;
    // Registered before the modules are initialised and loaded, and emitted only after both steps.
    // The signal is a local registered by address, so it has to outlive its use by the host.
    host.Signals().RegisterSignal("InterfaceInstantiationSignal", &instantiation);

    ASSERT_TRUE(manager.ScanModules());
    manager.InitModules(&context);
    manager.LoadImplObjects(&context);
    instantiation.Emit();

    // Spells the key out, which pins its exact text; the lookup below uses the computed key and
    // must reach the same entry.
    ASSERT_TRUE(host.Interfaces().HasInterface("", "struct FwTest::ISharedSet"));
    auto set = Foundation::any_cast<Foundation::CSharedPtr<FwTest::ISharedSet>>(
        host.Interfaces().GetInterface("", Foundation::TypeNameKey<FwTest::ISharedSet>()));
    using PointerFn = void* (*)();
    // Equal addresses show that both libraries use the one object the host holds, not copies of
    // their own.
    EXPECT_EQ(folder.Export<PointerFn>("CompA.so", "FwTestSeenSet")(), set.get());
    EXPECT_EQ(folder.Export<PointerFn>("CompB.so", "FwTestSeenSet")(), set.get());
    EXPECT_EQ(host.Interfaces().Size(), 3u);  // two objects and one set

    // The page method registered by both components keeps the later one (same signature).
    host.Dispatcher().DispatchRequest(R"({"method":"FwTestWho","params":{"component":"x"},"id":5})");
    ASSERT_EQ(sent.size(), 1u);
    Json::Value reply;
    ASSERT_TRUE(Foundation::ParseJson(sent[0].c_str(), reply));
    EXPECT_EQ(reply["result"].asString(), "CComponentB/x");

    // The test's share goes first, then the host's methods and interfaces, and only then the
    // modules. An object made by a library must not outlive that library's code.
    set.reset();
    host.ClearMethods();
    host.ClearInterfaces();
    manager.ClearModules();
    manager.FreeModules();
}

}  // namespace
