/*
 * Checks the helpers that reach a host through the slots of a ComponentContext, together with the
 * deletion task and the module registrar. The fixture fills one context from a CHostRegistries and
 * leaves another empty, so a helper can be tried with bound slots and with none. Page text ends up
 * in `sent`, while registered objects, signals and methods are read back through the host. The
 * module tests place libraries in a temporary folder and must free them before that folder goes.
 */
#include "framework/ComponentHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/CDeleteTask.h"
#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ImplObjectLoader.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "framework/ModuleRegistrar.h"
#include "framework/tests/ModuleTestFolder.h"

namespace FwTest {
// A service object as a loader builds it.
struct CService {
    // Number of objects alive now, by which the tests tell that an object was kept, released or
    // never left behind.
    static int live;
    explicit CService(const ComponentContext* context) : context(context) { ++live; }
    ~CService() { --live; }
    const ComponentContext* context;
};
int CService::live = 0;
}  // namespace FwTest
// The first argument becomes the leading word of the type's key, whichever keyword declares the
// type: this struct is known as "class FwTest::CService".
FOUNDATION_TYPE_NAME(class, FwTest::CService);

namespace {

class ComponentHelpersTest : public ::testing::Test {
  protected:
    ComponentHelpersTest()
        : host(Foundation::CPageCallDispatcher::TextSink(this, &ComponentHelpersTest::Send)) {
        host.FillContext(context, &manager);
        context.SendPageText.bind(this, &ComponentHelpersTest::Send);  // the host's own slot
    }
    void Send(const char* text) { sent.emplace_back(text); }

    std::vector<std::string> sent;
    ModuleManager manager;
    Foundation::CHostRegistries host;
    ComponentContext context{};
    // Value-initialised, so its slots are empty delegates and the helpers have nothing to call.
    ComponentContext empty{};
};

// With an empty slot each helper returns its own default instead of calling it: false, an empty
// Any, an empty pointer or 0. The page event is dropped without a trace.
TEST_F(ComponentHelpersTest, EmptySlotsGiveDefaults) {
    Foundation::Any value(Foundation::CSharedPtr<int>(new int(1)));
    EXPECT_FALSE(Foundation::RegisterImplObject(&empty, "class X", &value));
    EXPECT_TRUE(Foundation::QueryInterfaceSet(&empty, "", "class X").empty());
    EXPECT_FALSE(Foundation::QueryInterfaceSetOf<FwTest::CService>(&empty, ""));
    Foundation::FirePageEvent(&empty, "E", Json::Value());
    EXPECT_FALSE(Foundation::ConnectHostSignal(&empty, "S", fastdelegate::FastDelegate0<>()));
    EXPECT_EQ(Foundation::CallReelQueryInfo(&empty, 1, 2, nullptr, 0, nullptr), 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ComponentHelpersTest, RegisterAndQueryThroughTheContext) {
    Foundation::CSharedPtr<int> object(new int(9));
    Foundation::Any value(object);
    EXPECT_TRUE(Foundation::RegisterImplObject(&context, "class X", &value));
    Foundation::Any back = Foundation::QueryInterfaceSet(&context, "", "class X");
    EXPECT_EQ(*Foundation::SharedFromAny<int>(back), 9);
    // The same type name under another first key is a different entry, so nothing is found.
    EXPECT_TRUE(Foundation::QueryInterfaceSet(&context, "Protocol2", "class X").empty());
}

// Object members come out sorted by name, so "a" precedes "b" although "b" was set first. A null
// value is written as null and not left out, and every event ends with a newline.
TEST_F(ComponentHelpersTest, FirePageEventWritesOneLine) {
    Json::Value params(Json::objectValue);
    params["b"] = 2;
    params["a"] = "x";
    Foundation::FirePageEvent(&context, "Changed", params);
    Foundation::FirePageEvent(&context, "Nothing", Json::Value());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "{\"event\":\"Changed\",\"params\":{\"a\":\"x\",\"b\":2}}\n");
    EXPECT_EQ(sent[1], "{\"event\":\"Nothing\",\"params\":null}\n");
}

TEST_F(ComponentHelpersTest, ConnectHostSignalByName) {
    struct Counter {
        int calls = 0;
        void On() { ++calls; }
    } counter;
    Foundation::CSignal0<> signal;
    host.Signals().RegisterSignal("ImplComLoaded", &signal);
    auto handler = fastdelegate::MakeDelegate(&counter, &Counter::On);
    EXPECT_TRUE(Foundation::ConnectHostSignal(&context, "ImplComLoaded", handler));
    EXPECT_FALSE(Foundation::ConnectHostSignal(&context, "Unknown", handler));
    signal.Emit();
    EXPECT_TRUE(Foundation::DisconnectHostSignal(&context, "ImplComLoaded", handler));
    signal.Emit();
    // The second emit comes after the disconnect, so only the first one is counted.
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(ComponentHelpersTest, CallReelQueryInfoLooksUpAtEveryCall) {
    FwTest::ModuleTestFolder folder;
    manager.SetHostFolder(folder.Path());
    char buffer[16] = {};
    int returned = 0;
    EXPECT_EQ(Foundation::CallReelQueryInfo(&context, 3, 4, buffer, sizeof(buffer), &returned), 0);
    // Asked twice while the library is absent, to show that a failed lookup is not remembered: the
    // third call, made once the file is in the folder, must find it.
    EXPECT_EQ(Foundation::CallReelQueryInfo(&context, 3, 4, buffer, sizeof(buffer), &returned), 0);
    ASSERT_TRUE(folder.Add("Reelcast.so", "Sdkshelf/Reelcast.so"));
    EXPECT_EQ(Foundation::CallReelQueryInfo(&context, 3, 4, buffer, sizeof(buffer), &returned), 1);
    EXPECT_STREQ(buffer, "info");
    EXPECT_EQ(returned, 304);
    // The folder is a local and goes before the fixture's manager, so the modules loaded from it
    // are freed here.
    manager.FreeModules();
}

TEST_F(ComponentHelpersTest, LoaderRegistersObjectUnderItsTypeName) {
    Foundation::LoadImplObject<FwTest::CService>(&context, "");
    EXPECT_EQ(FwTest::CService::live, 1);
    auto object = Foundation::QueryInterfaceSetOf<FwTest::CService>(&context, "");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->context, &context);
    // The object has two holders, this pointer and the host's registry. Both must let go before
    // `live` falls to 0.
    object.reset();
    host.ClearInterfaces();
    EXPECT_EQ(FwTest::CService::live, 0);
}

// With no slot to take the object, the loader must not leave one behind, so `live` is 0
// afterwards.
TEST_F(ComponentHelpersTest, LoaderWithoutRegisterSlotLeavesNoObject) {
    Foundation::LoadImplObject<FwTest::CService>(&empty, "");
    EXPECT_EQ(FwTest::CService::live, 0);
}

void LoaderOne(const ComponentContext*, const char*) {}
void LoaderTwo(const ComponentContext*, const char*) {}
// Each callback stamps its position from this shared counter, so the stamps show the order of the
// calls and whether one ran twice.
int g_order = 0;
int g_firstAt = 0;
int g_secondAt = 0;
void InitFirst(const ComponentContext*) {
    g_firstAt = ++g_order;
}
void InitSecond(const ComponentContext*) {
    g_secondAt = ++g_order;
}
void Throwing(const ComponentContext*) {
    throw std::runtime_error("fails");
}

// The object a deletion task carries goes exactly once: when the task runs, or when a host with no
// loop left releases the task unrun.
TEST(DeleteTaskTest, DeletesWhenRunAndWhenReleasedUnrun) {
    struct Counted {
        explicit Counted(int& deletions) : deletions_(deletions) {}
        ~Counted() { ++deletions_; }
        int& deletions_;
    };
    int deletions = 0;
    Foundation::ITask* ran = Foundation::MakeDeleteTask(new Counted(deletions));
    ran->Run();
    EXPECT_EQ(deletions, 1);
    // The object went when the task ran, so the release must not delete it again and the count
    // stays at 1.
    ran->Release();
    EXPECT_EQ(deletions, 1);

    // This task never runs, so the release is what deletes its object and brings the count to 2.
    Foundation::MakeDeleteTask(new Counted(deletions))->Release();
    EXPECT_EQ(deletions, 2);
}

TEST(ModuleRegistrarTest, AddsOnceAndRunsInOrder) {
    ModuleRegistrar& registrar = ModuleRegistrar::Instance();
    EXPECT_EQ(ModuleRegistrar::Existing(), &registrar);
    EXPECT_TRUE(registrar.AddLoader(&LoaderOne));
    EXPECT_TRUE(registrar.AddLoader(&LoaderOne));
    EXPECT_TRUE(registrar.AddLoader(&LoaderTwo));
    EXPECT_TRUE(registrar.AddInitCallback(&InitFirst));
    EXPECT_TRUE(registrar.AddInitCallback(&Throwing));
    EXPECT_TRUE(registrar.AddInitCallback(&InitSecond));
    // Adding InitFirst again answers true but must not add a second call: that call would
    // overwrite `g_firstAt` with 3, since the run stamps InitFirst with 1 and InitSecond with 2.
    EXPECT_TRUE(registrar.AddInitCallback(&InitFirst));
    // A throwing callback neither stops the walk nor escapes.
    EXPECT_TRUE(registrar.RunInitCallbacks(nullptr));
    EXPECT_EQ(g_firstAt, 1);
    EXPECT_EQ(g_secondAt, 2);
    EXPECT_TRUE(registrar.RunLoaders(nullptr, ""));
    // The registrar is shared by the tests of this program, so what was added here is taken out
    // again.
    registrar.Clear();
}

TEST(ModuleRegistrarTest, ClearModuleDoesNotCreateTheRegistrar) {
    FwTest::ModuleTestFolder folder;
    ASSERT_TRUE(folder.Add("bare/Bare.so", "Bare.so"));
    ModuleManager manager;
    manager.SetHostFolder(folder.Path());
    ASSERT_TRUE(manager.ScanModules());
    using BoolFn = bool (*)();
    // The question is put to a function inside the loaded module. The answer must be false before
    // and after ClearModules, so clearing may look for a registrar but not create one.
    BoolFn exists = folder.Export<BoolFn>("Bare.so", "FwTestRegistrarExists");
    ASSERT_NE(exists, nullptr);
    EXPECT_FALSE(exists());
    manager.ClearModules();
    EXPECT_FALSE(exists());
    // `exists` points into the module, so the module is freed only after its last call.
    manager.FreeModules();
}

}  // namespace

namespace FwTest {
struct CLoggedService {
    explicit CLoggedService(const ComponentContext*) {}
};
}  // namespace FwTest
FOUNDATION_TYPE_NAME(class, FwTest::CLoggedService);
// Puts a loader for the type into the registrar without a call from a test.
// LoggedLoaderIsInTheRegistrarAndRegisters then runs the loaders and looks for the object under
// its key.
FOUNDATION_REGISTER_IMPL_OBJECT_LOGGED(FwTest::CLoggedService, "FwTest", "CreateSvrObject", "FwTest::Load");

namespace {

TEST_F(ComponentHelpersTest, HostSlotsAreBoundToTheRegistries) {
    struct Version {
        const char* Get() { return "1.2"; }
    } version;
    Foundation::CSignal0<> signal;
    EXPECT_TRUE(context.RegisterSignal("S", &signal));
    EXPECT_TRUE(context.UnregisterSignal("S", &signal));
    Foundation::Any value(Foundation::CSharedPtr<int>(new int(3)));
    EXPECT_TRUE(context.RegisterInterface("", "struct S", &value));
    EXPECT_TRUE(context.HasInterface("", "struct S"));
    EXPECT_FALSE(context.GetInterface("", "struct S").empty());
    EXPECT_TRUE(context.RegisterMethod("GetVersion", 4, Foundation::MakeComMethod(&version, &Version::Get)));
    Json::Value reply;
    ASSERT_TRUE(
        Foundation::ParseJson(context.CallMethodSync(R"({"method":"GetVersion","params":{}})"), reply));
    EXPECT_EQ(reply["result"].asString(), "1.2");
    EXPECT_EQ(context.ResolveFunction("Sdkshelf\\Absent", "F"), nullptr);
    EXPECT_TRUE(context.RunTask.empty());  // the host's own slots stay empty
    EXPECT_TRUE(context.InvokePageListener.empty());
    // The registered method is bound to `version`, a local of this test, while the host outlives
    // it, so the method is removed before the test returns.
    host.ClearMethods();
}

TEST_F(ComponentHelpersTest, LoggedLoaderIsInTheRegistrarAndRegisters) {
    ModuleRegistrar::Instance().RunLoaders(&context, "");
    EXPECT_TRUE(host.Interfaces().HasInterface("", "class FwTest::CLoggedService"));
}

}  // namespace
