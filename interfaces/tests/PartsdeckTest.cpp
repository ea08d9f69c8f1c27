// Loads the registry component and checks what it registers: every interface set under its key and
// object names, zero-filled, of its slot count, each copy its own instance.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/InterfaceRegistry.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/PartsdeckSets.h"

namespace {

// The unit of every size check here: a set is expected to be nothing but delegates side by side,
// so its size must be a whole number of these. A set of 3 slots has to measure 3 * kSlotSize, and
// a stray data member or padding would break that equality.
constexpr std::size_t kSlotSize = sizeof(fastdelegate::FastDelegate0<>);

// A registry with the behaviour the hosts give slot 4: a later registration under one key replaces
// the earlier one.
class TestRegistry {
  public:
    // Null arguments are refused before the key is built, since a std::string cannot be made from
    // a null pointer. The bool result and the parameter list let this method be bound directly to
    // a context's RegisterInterface slot.
    bool Register(const char* objectName, const char* typeName, Foundation::Any* value) {
        if (objectName == nullptr || typeName == nullptr || value == nullptr) {
            return false;
        }
        // Stores a copy of the holder, so the entry has its own share of the set and the caller's
        // Any may go away afterwards.
        entries_[{objectName, typeName}] = *value;
        // Counts accepted registrations, including those that replace an entry. Comparing it with
        // size() therefore reveals a key registered twice: calls_ would grow while the map would
        // not.
        ++calls_;
        return true;
    }

    // The answer points into the map. It stays valid while other keys are added, but Clear() ends
    // it, so a test that needs the set for longer must copy the shared pointer out, as Fetch does.
    const Foundation::Any* Find(const std::string& objectName, const std::string& typeName) const {
        auto found = entries_.find({objectName, typeName});
        return found == entries_.end() ? nullptr : &found->second;
    }
    std::size_t size() const { return entries_.size(); }
    int calls() const { return calls_; }
    void Clear() { entries_.clear(); }

  private:
    std::map<std::pair<std::string, std::string>, Foundation::Any> entries_;
    int calls_ = 0;
};

// What InspectEntry reports with the set's type erased, so that one loop can check sets of
// different types. The size is sizeof(Set) as this test program is compiled, not a measurement of
// the allocated block.
struct Instance {
    const void* block;
    std::size_t size;
    bool zeroFilled;
};

// Takes the shared pointer of Set out of an entry: the block, its size and whether it reads as zero.
template <class Set>
Instance InspectEntry(const Foundation::Any& value) {
    // The pointer form of the cast gives null when the entry holds another type, so a set
    // registered under the wrong key shows up as a null block instead of ending the test program.
    const Foundation::CSharedPtr<Set>* held = Foundation::any_cast<Foundation::CSharedPtr<Set>>(&value);
    if (held == nullptr || held->get() == nullptr) {
        return {nullptr, 0, false};
    }
    // Reading through unsigned char is allowed for an object of any type. The loop covers all
    // sizeof(Set) bytes, so a single slot bound too early makes the whole instance count as not
    // zero-filled.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(held->get());
    bool zero = true;
    for (std::size_t i = 0; i < sizeof(Set); ++i) {
        zero = zero && bytes[i] == 0;
    }
    return {held->get(), sizeof(Set), zero};
}

// One expected set. The slot count is written by hand while the size comes from the compiler, so
// comparing the two catches a slot added to or dropped from the header. The function pointer
// remembers the set's type for loops that only see rows.
struct SetRow {
    const char* key;
    std::size_t slots;
    std::vector<std::string> objectNames;
    std::size_t size;
    Instance (*inspect)(const Foundation::Any&);
};

// The object names are variadic because the preprocessor splits a braced list at its commas: {"",
// "Protocol2"} arrives as two arguments and __VA_ARGS__ joins them again. Set is given without its
// namespace, which the macro adds.
#define SET_ROW(Set, N, ...)                                                               \
    SetRow {                                                                               \
        Foundation::TypeNameKey<Partsdeck::Set>(), N, __VA_ARGS__, sizeof(Partsdeck::Set), \
            &InspectEntry<Partsdeck::Set>                                                  \
    }

// The expected contents of the component, which the tests below walk. A new set or a changed slot
// count needs its row here and also the totals in the tests: 56 sets, 402 slots, 71 instances and
// the counts per name list.
const std::vector<SetRow>& SetTable() {
    static const std::vector<SetRow> table = {
        SET_ROW(IAdaptorSet, 1, {""}),
        SET_ROW(IAuthenticationCtrlSet, 2, {""}),
        SET_ROW(IAVOperationSet, 8, {""}),
        SET_ROW(IBusinessTaskQueueSet, 5, {""}),
        SET_ROW(IChannelInfoMgrSet, 2, {""}),
        SET_ROW(ICustomerInfoSet, 35, {""}),
        SET_ROW(ICXImageSet, 2, {""}),
        SET_ROW(IDeviceDetectorSet, 3, {""}),
        SET_ROW(IDeviceIdentityInfoConfirmSet, 1, {""}),
        SET_ROW(IDeviceManagerSet, 14, {""}),
        SET_ROW(IDownloadMgrSet, 2, {""}),
        SET_ROW(IEncryptionAlgorithmSet, 1, {""}),
        SET_ROW(IErrorInfoMgrSet, 3, {""}),
        SET_ROW(IEventConcurrencyMgrSet, 3, {""}),
        SET_ROW(IHttpClientFactorySet, 1, {""}),
        SET_ROW(IHttpSvrSet, 4, {""}),
        SET_ROW(IServedFolderSet, 2, {""}),
        SET_ROW(IImageOperationSet, 7, {""}),
        SET_ROW(IImageOverlapSet, 3, {""}),
        // The talk's and the playback's later starts are one slot past the table's: neither set had
        // a slot left empty for them.
        SET_ROW(IIntercomConnectionMgrSet, 6, {"Protocol2", "Protocol3"}),
        SET_ROW(IIVSFrameAnalyCtrlSet, 5, {""}),
        SET_ROW(IJpegDecSet, 3, {""}),
        SET_ROW(ILocalFileSystemSet, 13, {""}),
        SET_ROW(ILocalPlayMrgSet, 7, {""}),
        SET_ROW(IMemoryDrawMgrSet, 3, {""}),
        SET_ROW(IMessageForwardingSet, 2, {""}),
        SET_ROW(IMultiNodeDisplayMgrSet, 56, {""}),
        SET_ROW(INameFormatConfigMgrSet, 10, {"", "Protocol2"}),
        SET_ROW(IPictureSubscribeSet, 2, {"Protocol2"}),
        SET_ROW(IPipWinCtrlSet, 4, {""}),
        SET_ROW(IPlayerMgrSet, 54, {""}),
        SET_ROW(IPromptDisplaySet, 4, {""}),
        SET_ROW(IPTZControlSet, 21, {""}),
        SET_ROW(IPTZLocateSet, 3, {""}),
        SET_ROW(IRealtimeStreamMgrSet, 5, {"Protocol2", "Protocol3"}),
        SET_ROW(IRealtimeStreamPlayerSet, 5, {""}),
        SET_ROW(IRealtimeVideoExceptionMgrSet, 1, {""}),
        SET_ROW(IRemoteComSerialMgrSet, 4, {"", "Protocol2", "Protocol3"}),
        SET_ROW(IRemoteDeviceMgrSet, 22, {"", "Protocol2", "Protocol3"}),
        SET_ROW(IRemoteFileDownloadMgrSet, 8, {"Protocol2"}),
        SET_ROW(IRemoteFileManagerSet, 8, {""}),
        SET_ROW(IRemoteFileStreamMgrSet, 8, {"", "Protocol2", "Protocol3"}),
        SET_ROW(IRemoteInfoQueryingSet, 12, {"", "Protocol2", "Protocol3"}),
        SET_ROW(IRemoteLogOnlineBackUpMgrSet, 2, {"", "Protocol2", "Protocol3"}),
        SET_ROW(IRemoteTrafficFlowStreamSet, 2, {"", "Protocol2", "Protocol3"}),
        SET_ROW(ISerialCrabPicSet, 3, {""}),
        SET_ROW(IShapeEleDrawSet, 1, {""}),
        SET_ROW(ISnapManagerSet, 6, {""}),
        SET_ROW(ISusWindowCtrlSet, 2, {""}),
        SET_ROW(ITIFFParserSet, 8, {""}),
        SET_ROW(ITimerSet, 2, {""}),
        SET_ROW(ITranslationTableSet, 3, {""}),
        SET_ROW(IRulepenFactorySet, 1, {""}),
        SET_ROW(IVMSUISet, 1, {""}),
        SET_ROW(IVoiceIntercomCtrlSet, 3, {""}),
        SET_ROW(IWinEventManagerSet, 3, {""}),
    };
    return table;
}

using LoadImplObjectsFn = bool (*)(const ComponentContext*, const char*);

// The component is loaded once for the whole test program and never unloaded: the registries'
// shares point at code inside it.
LoadImplObjectsFn LoadPartsdeck() {
    // The initializer of a function-local static runs once, so later calls get the same pointer,
    // and a failed load is remembered as null and not tried again.
    static LoadImplObjectsFn load = [] {
        const char* folder = std::getenv("PP_OUT_DIR");
        std::string path = std::string(folder != nullptr ? folder : ".") + "/Partsdeck.so";
        // RTLD_NOW resolves the component's functions while loading, so a missing one fails here
        // and not in the middle of a test. RTLD_LOCAL keeps its symbols from serving libraries
        // loaded later.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            return static_cast<LoadImplObjectsFn>(nullptr);
        }
        // The lookup uses the plain, unmangled name, so the component has to export the function
        // with C linkage.
        return reinterpret_cast<LoadImplObjectsFn>(dlsym(module, "LoadImplObjects"));
    }();
    return load;
}

// Gives each test an empty registry and a context whose only bound slot is RegisterInterface.
// Nothing is loaded into the registry beforehand: a test calls load_ itself, then reads the result
// through registry_ or Fetch.
class PartsdeckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        load_ = LoadPartsdeck();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can call load_
        // without checking it.
        ASSERT_NE(load_, nullptr) << dlerror();
        // The delegate keeps a plain pointer to registry_. Both are members of the fixture and
        // registry_ is declared first, so it outlives the context that refers to it.
        context_.RegisterInterface.bind(&registry_, &TestRegistry::Register);
    }

    // Looks a set up by its type's key and copies the shared pointer, adding one share. An unknown
    // name and an entry of another type both give an empty pointer, which tests as false.
    template <class Set>
    Foundation::CSharedPtr<Set> Fetch(const char* objectName) {
        const Foundation::Any* value = registry_.Find(objectName, Foundation::TypeNameKey<Set>());
        if (value == nullptr) {
            return {};
        }
        const Foundation::CSharedPtr<Set>* held = Foundation::any_cast<Foundation::CSharedPtr<Set>>(value);
        return held != nullptr ? *held : Foundation::CSharedPtr<Set>();
    }

    LoadImplObjectsFn load_ = nullptr;
    TestRegistry registry_;
    ComponentContext context_;
};

TEST(PartsdeckSetTable, EverySetHasItsSlotCountAndKey) {
    ASSERT_EQ(SetTable().size(), 56u);
    std::set<std::string> keys;
    std::size_t slots = 0;
    for (const SetRow& row : SetTable()) {
        EXPECT_EQ(row.size, row.slots * kSlotSize) << row.key;
        // Compares the first 18 characters, the exact length of "struct Partsdeck::". The "struct
        // " part belongs to the key, so declaring a set as a class could change the name it is
        // found under.
        EXPECT_EQ(std::strncmp(row.key, "struct Partsdeck::", 18), 0) << row.key;
        keys.insert(row.key);
        slots += row.slots;
    }
    // Keys go into a std::set, so two rows sharing one key would leave fewer than 56.
    EXPECT_EQ(keys.size(), 56u);
    EXPECT_EQ(slots, 402u);  // the table's 391 and the eleven later slots appended
}

TEST_F(PartsdeckTest, RegistersSeventyOneEmptyInstances) {
    ASSERT_TRUE(load_(&context_, ""));

    EXPECT_EQ(registry_.size(), 71u);
    // Equal to the number of entries, which shows that no registration replaced another within one
    // load.
    EXPECT_EQ(registry_.calls(), 71);
    std::map<std::vector<std::string>, int> byNames;
    for (const SetRow& row : SetTable()) {
        ++byNames[row.objectNames];
        // Collects the addresses of one set's copies. Two names sharing a block would collapse
        // into one element: three names would give a size of 2, and the comparison after the inner
        // loop would fail.
        std::set<const void*> blocks;
        for (const std::string& name : row.objectNames) {
            const Foundation::Any* value = registry_.Find(name, row.key);
            ASSERT_NE(value, nullptr) << row.key << " under \"" << name << "\"";
            Instance instance = row.inspect(*value);
            ASSERT_NE(instance.block, nullptr) << row.key;
            EXPECT_EQ(instance.size, row.slots * kSlotSize) << row.key;
            EXPECT_TRUE(instance.zeroFilled) << row.key << " under \"" << name << "\"";
            blocks.insert(instance.block);
        }
        EXPECT_EQ(blocks.size(), row.objectNames.size()) << row.key << ": copies share an instance";
    }
    using Names = std::vector<std::string>;
    // These five groups account for every row and instance: 45 + 6 + 2 + 1 + 2 = 56 sets, and 45*1
    // + 6*3 + 2*2 + 1*2 + 2*1 = 71 instances.
    EXPECT_EQ(byNames[(Names{""})], 45);
    EXPECT_EQ(byNames[(Names{"", "Protocol2", "Protocol3"})], 6);
    EXPECT_EQ(byNames[(Names{"Protocol2", "Protocol3"})], 2);
    EXPECT_EQ(byNames[(Names{"", "Protocol2"})], 1);
    EXPECT_EQ(byNames[(Names{"Protocol2"})], 2);
}

TEST_F(PartsdeckTest, SetsAreOnlyUnderTheirObjectNames) {
    // The second argument must not turn into an object name: the sets still appear under their
    // fixed names, and a lookup under "ignored" finds nothing.
    ASSERT_TRUE(load_(&context_, "ignored"));
    EXPECT_FALSE(Fetch<Partsdeck::IPlayerMgrSet>("Protocol2"));
    EXPECT_FALSE(Fetch<Partsdeck::IPlayerMgrSet>("ignored"));
    EXPECT_FALSE(Fetch<Partsdeck::IRealtimeStreamMgrSet>(""));
    EXPECT_FALSE(Fetch<Partsdeck::IRemoteFileDownloadMgrSet>("Protocol3"));
    EXPECT_TRUE(Fetch<Partsdeck::IRemoteFileDownloadMgrSet>("Protocol2"));
    EXPECT_TRUE(Fetch<Partsdeck::IMultiNodeDisplayMgrSet>(""));
}

TEST_F(PartsdeckTest, ContextWithoutRegisterSlotGetsNothing) {
    ComponentContext empty;
    // Having nowhere to register counts as success: both an unbound slot and a null context have
    // to return true.
    EXPECT_TRUE(load_(&empty, ""));
    EXPECT_TRUE(load_(nullptr, ""));
    EXPECT_EQ(registry_.size(), 0u);
}

TEST_F(PartsdeckTest, ConsumerCopyOutlivesTheRegistry) {
    ASSERT_TRUE(load_(&context_, ""));
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> consumer =
        Fetch<Partsdeck::IMultiNodeDisplayMgrSet>("");
    ASSERT_TRUE(consumer);
    // One share is the registry's entry and the other is this consumer, so the component keeps
    // none of its own after loading.
    EXPECT_EQ(consumer.use_count(), 2);

    registry_.Clear();
    EXPECT_EQ(consumer.use_count(), 1);
    EXPECT_TRUE(consumer->SetFullscreen.empty());
    consumer->Slot49 = fastdelegate::FastDelegate0<>(+[] {});  // the block is still ours to write
    EXPECT_FALSE(consumer->Slot49.empty());
}

TEST_F(PartsdeckTest, ProviderWritesAreSeenByEarlierConsumers) {
    ASSERT_TRUE(load_(&context_, ""));
    auto consumer = Fetch<Partsdeck::IErrorInfoMgrSet>("");
    ASSERT_TRUE(consumer);
    EXPECT_TRUE(consumer->GetLastError.empty());

    // A second fetch yields another share of the same block, not a copy of the slots. That is why
    // a slot bound through one pointer is at once callable through a pointer fetched before it was
    // bound.
    auto provider = Fetch<Partsdeck::IErrorInfoMgrSet>("");
    provider->GetLastError =
        fastdelegate::FastDelegate1<const char*, const char*>(+[](const char*) { return "last"; });
    ASSERT_FALSE(consumer->GetLastError.empty());
    EXPECT_STREQ(consumer->GetLastError("LoginDevice"), "last");
}

TEST_F(PartsdeckTest, EveryLoadMakesFreshInstances) {
    ASSERT_TRUE(load_(&context_, ""));
    auto first = Fetch<Partsdeck::ITimerSet>("");
    // Marks the first instance with a bound slot. If the second load handed out the same block or
    // copied from it, the zero check at the end would fail.
    first->KillTimer = fastdelegate::FastDelegate1<uint64_t, bool>(+[](uint64_t) { return true; });

    TestRegistry second;
    ComponentContext secondContext;
    secondContext.RegisterInterface.bind(&second, &TestRegistry::Register);
    ASSERT_TRUE(load_(&secondContext, ""));
    const Foundation::Any* value = second.Find("", Foundation::TypeNameKey<Partsdeck::ITimerSet>());
    ASSERT_NE(value, nullptr);
    Instance fresh = InspectEntry<Partsdeck::ITimerSet>(*value);
    // The address comparison is meaningful because first still holds its block, so the allocator
    // cannot have reused that address for the new one.
    EXPECT_NE(fresh.block, first.get());
    EXPECT_TRUE(fresh.zeroFilled);
}

// The host's own registry behind slots 4 to 6, fetched as consumers fetch.
TEST(PartsdeckHostRegistry, ConsumersFetchTheSetsThroughTheContext) {
    LoadImplObjectsFn load = LoadPartsdeck();
    ASSERT_NE(load, nullptr);
    Foundation::InterfaceRegistry registry;
    ComponentContext context;
    // All three slots refer to the local registry by plain pointer. It is declared before the
    // context and so is destroyed after it.
    context.RegisterInterface.bind(&registry, &Foundation::InterfaceRegistry::RegisterInterface);
    context.GetInterface.bind(&registry, &Foundation::InterfaceRegistry::GetInterface);
    context.HasInterface.bind(&registry, &Foundation::InterfaceRegistry::HasInterface);

    ASSERT_TRUE(load(&context, ""));
    EXPECT_EQ(registry.Size(), 71u);
    // The key is spelled out here instead of taken from TypeNameKey, which pins the literal text a
    // consumer would have to ask for.
    EXPECT_TRUE(context.HasInterface("", "struct Partsdeck::ILocalFileSystemSet"));
    EXPECT_FALSE(context.HasInterface("Protocol2", "struct Partsdeck::ILocalFileSystemSet"));

    auto files = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context, "");
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->OpenFile.empty());
    auto streams2 = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamMgrSet>(&context, "Protocol2");
    auto streams3 = Foundation::QueryInterfaceSetOf<Partsdeck::IRealtimeStreamMgrSet>(&context, "Protocol3");
    ASSERT_TRUE(streams2);
    ASSERT_TRUE(streams3);
    EXPECT_NE(streams2.get(), streams3.get());

    // A second load into the same registry replaces every instance with a fresh one.
    ASSERT_TRUE(load(&context, ""));
    EXPECT_EQ(registry.Size(), 71u);
    auto again = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context, "");
    EXPECT_NE(again.get(), files.get());
    // Replacing the entry released the registry's share of the old set, while this consumer's
    // pointer keeps the old block alive. A consumer that fetched before a reload therefore stays
    // on the old instance until it fetches again.
    EXPECT_EQ(files.use_count(), 1);

    registry.Clear();
    EXPECT_EQ(again.use_count(), 1);
}

}  // namespace
