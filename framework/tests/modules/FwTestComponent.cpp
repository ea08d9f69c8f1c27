// A test component, built twice (FW_CLASS = CComponentA or CComponentB): a registered object that
// connects to a host signal, registers a page method and fetches or creates the shared set.
#include <atomic>
#include <string>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/ImplObjectLoader.h"
#include "framework/ModuleManager.h"
#include "framework/tests/modules/FwTestSharedSet.h"

// Two steps are needed because # does not expand its argument: this way the text is "CComponentA",
// not "FW_CLASS".
#define FW_STRINGIZE2(x) #x
#define FW_STRINGIZE(x) FW_STRINGIZE2(x)
// The extra level expands FW_CLASS before FOUNDATION_TYPE_NAME gets the name.
#define FW_TYPE_NAME(kind, qualified) FOUNDATION_TYPE_NAME(kind, qualified)

namespace {
// Each of the two built libraries has its own set of these, which the tests read through the
// exports below.
std::atomic<int> g_initCount{0};
std::atomic<int> g_clearCount{0};
std::atomic<int> g_liveObjects{0};
std::atomic<int> g_constructed{0};
void* g_seenSet = nullptr;
void* g_resolvedAtInit = nullptr;
}  // namespace

namespace FwTest {

class FW_CLASS {
  public:
    explicit FW_CLASS(const ComponentContext* context) {
        // The object keeps its own copy of the context, since the signal handler and the
        // destructor use it long after this call.
        ComponentContext::CopyFrom(context_, *context);
        ++g_liveObjects;
        ++g_constructed;
        Foundation::ConnectHostSignal(&context_, "InterfaceInstantiationSignal", Instantiation());
        if (!context_.RegisterMethod.empty()) {
            context_.RegisterMethod("FwTestWho", 0,
                                    Foundation::MakeComMethod(this, &FW_CLASS::Who, "component"));
        }
    }
    ~FW_CLASS() {
        // A delegate made again from the same object and method compares equal to the connected
        // one, so none has to be stored. Without this step the signal would call a destroyed
        // object.
        Foundation::DisconnectHostSignal(&context_, "InterfaceInstantiationSignal", Instantiation());
        --g_liveObjects;
    }

  private:
    fastdelegate::FastDelegate0<> Instantiation() {
        return fastdelegate::MakeDelegate(this, &FW_CLASS::OnInstantiation);
    }

    // Fetches the shared set, creating and registering it when no one did yet.
    void OnInstantiation() {
        // Whichever component gets the signal first creates the set, and the other one finds it,
        // so both should end with the same address in g_seenSet.
        auto set = Foundation::QueryInterfaceSetOf<ISharedSet>(&context_, "");
        if (!set) {
            set = Foundation::MakeZeroFilledShared<ISharedSet>();
            Foundation::Any holder(set);
            context_.RegisterInterface("", Foundation::TypeNameKey<ISharedSet>(), &holder);
        }
        g_seenSet = set.get();
    }

    // Answers with the class name when asked by its own name.
    const char* Who(const char* component) {
        // The text is kept in a member because the caller gets a bare pointer, which holds until
        // the next call or the end of the object. For "x" the answer of CComponentA is
        // "CComponentA/x".
        answer_ = std::string(FW_STRINGIZE(FW_CLASS)) + "/" + component;
        return answer_.c_str();
    }

    ComponentContext context_{};
    std::string answer_;
};

}  // namespace FwTest

FW_TYPE_NAME(class, FwTest::FW_CLASS);

namespace {
void OnInit(const ComponentContext* context) {
    ++g_initCount;
    // Without a context or a resolver the callback is still counted, and g_resolvedAtInit stays
    // null.
    if (context != nullptr && !context->ResolveFunction.empty()) {
        g_resolvedAtInit = context->ResolveFunction("Sdkshelf\\Reelcast", "REEL_X");
    }
}
void OnClear(const ComponentContext*) {
    ++g_clearCount;
}
}  // namespace

FOUNDATION_REGISTER_IMPL_OBJECT_WITH_INIT(FwTest::FW_CLASS, &OnInit);
// The constant exists for its initialiser, which adds the callback while the library is being
// loaded.
[[maybe_unused]] static const bool kClearAdded = ModuleRegistrar::Instance().AddClearCallback(&OnClear);

PP_EXPORT int FwTestInitCount() {
    return g_initCount.load();
}
PP_EXPORT int FwTestClearCount() {
    return g_clearCount.load();
}
PP_EXPORT int FwTestLiveObjects() {
    return g_liveObjects.load();
}
PP_EXPORT int FwTestConstructed() {
    return g_constructed.load();
}
PP_EXPORT void* FwTestSeenSet() {
    return g_seenSet;
}
PP_EXPORT void* FwTestResolvedAtInit() {
    return g_resolvedAtInit;
}
PP_EXPORT const char* FwTestHostFolder() {
    // Static, so the returned pointer outlives the call; the next call rewrites the text behind
    // it.
    static std::string folder;
    folder = ModuleManager().GetHostFolder();
    return folder.c_str();
}
