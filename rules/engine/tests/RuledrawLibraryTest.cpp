// Ruledraw.so as its callers load it, in folders of its own: alone, beside the analysis library,
// and beside a build of that library that lacks IVS_CLIENT_PacketData.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/Ruledraw/RuledrawExports.h"
#include "platform/DebugOutput.h"
#include "platform/RunFolder.h"
#include "rules/engine/tests/EngineFakes.h"
#include "sdkshelf/scenekit/ScenekitApi.h"
#include "sdkshelf/scenekit/ScenekitSim.h"

namespace {

namespace fs = std::filesystem;

// Without PP_OUT_DIR the built libraries are looked for in the current folder.
fs::path OutFile(const char* name) {
    const char* out = std::getenv("PP_OUT_DIR");
    return fs::path(out != nullptr ? out : ".") / name;
}

// The number of loads is kept in the process environment, so it can be read while the library is
// not loaded and it outlives an unload. It also runs on from test to test, which is why the tests
// compare differences.
int LoadsSoFar() {
    const char* value = std::getenv(ScenekitSim::kLoadCountVariable);
    return value == nullptr ? 0 : std::atoi(value);
}

// Whether the library at path is loaded in this process.
bool IsLoaded(const fs::path& path) {
    // RTLD_NOLOAD returns a handle only when the library is already loaded, but that handle counts
    // as one more use. It has to be closed again, or the check itself would keep the library
    // loaded.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    return true;
}

// A folder of the test's own holding a copy of the engine library, loaded from there.
class EngineFolder {
  public:
    // The loader treats a copied file as a library of its own, with its own globals. Each test
    // therefore starts with no analysis library loaded and an engine count of zero.
    explicit EngineFolder(const std::string& name) : own_("ruledraw-" + name) {
        fs::copy_file(OutFile("Ruledraw.so"), folder_ / "Ruledraw.so");
    }
    // The body runs before the members are destroyed, so the library is closed while its folder
    // object still exists. Engines must be released before this point, since their code goes with
    // the library.
    ~EngineFolder() {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }

    // The copy throws if the file is already there, so call this once per folder. Whatever the
    // source is called, the copy takes the name under which the engine looks for it.
    void AddScenekit(const fs::path& from = OutFile("Scenekit.so")) { fs::copy_file(from, ScenekitPath()); }
    fs::path ScenekitPath() const { return folder_ / "Scenekit.so"; }

    // Call it once per folder; a second call would overwrite the handle that the destructor
    // closes. The four pointers can be used only after it returned true and while the library
    // stays open.
    bool Load() {
        handle_ = ::dlopen((folder_ / "Ruledraw.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            return false;
        }
        create = reinterpret_cast<RuledrawApi::CreateRuledrawFn>(::dlsym(handle_, "CreateRuledraw"));
        release = reinterpret_cast<RuledrawApi::ReleaseRuledrawFn>(::dlsym(handle_, "ReleaseRuledraw"));
        parse = reinterpret_cast<RuledrawApi::ParseDataFn>(::dlsym(handle_, "IVS_CLIENT_ParseData"));
        packet = reinterpret_cast<RuledrawApi::PacketDataFn>(::dlsym(handle_, "IVS_CLIENT_PacketData"));
        return create != nullptr && release != nullptr && parse != nullptr && packet != nullptr;
    }

    RuledrawApi::CreateRuledrawFn create = nullptr;
    RuledrawApi::ReleaseRuledrawFn release = nullptr;
    RuledrawApi::ParseDataFn parse = nullptr;
    RuledrawApi::PacketDataFn packet = nullptr;

  private:
    // The order of these members matters: folder_ refers to the path inside own_, so own_ must be
    // constructed first.
    const platform::RunFolder own_;
    const fs::path& folder_ = own_.Path();
    void* handle_ = nullptr;
};

TEST(RuledrawLibraryTest, AloneInItsFolderItMakesNoEngineAndTriesAgainNextTime) {
    EngineFolder folder("alone");
    ASSERT_TRUE(folder.Load()) << ::dlerror();
    EngineTest::FakeVideoWindow window;
    platform::DebugOutput::Capture capture;
    // The engine library itself loads without its neighbour; the analysis library is looked for
    // when an engine is made. Each failed attempt returns null and leaves one text, so the failure
    // is not remembered.
    EXPECT_EQ(folder.create(&window), nullptr);
    EXPECT_EQ(folder.create(&window), nullptr);
    EXPECT_EQ(capture.count("[ERROR]Load Scenekit err: 0x"), 2u);
    EXPECT_EQ(capture.texts().size(), 2u);

    // Neither failure was counted: the first engine made now loads the library and releasing it
    // frees it again.
    folder.AddScenekit();
    IRuledrawInterface* engine = folder.create(&window);
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(IsLoaded(folder.ScenekitPath()));
    folder.release(engine);
    EXPECT_FALSE(IsLoaded(folder.ScenekitPath()));
}

TEST(RuledrawLibraryTest, TwoEnginesLoadTheAnalysisLibraryOnceAndTheLastReleaseFreesIt) {
    EngineFolder folder("two");
    folder.AddScenekit();
    ASSERT_TRUE(folder.Load());
    EngineTest::FakeVideoWindow first;
    EngineTest::FakeVideoWindow second;
    const int loadsBefore = LoadsSoFar();
    IRuledrawInterface* a = folder.create(&first);
    IRuledrawInterface* b = folder.create(&second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LoadsSoFar(), loadsBefore + 1);
    // One engine is left, so the library must stay; the second release brings the count to zero
    // and frees it.
    folder.release(a);
    EXPECT_TRUE(IsLoaded(folder.ScenekitPath()));
    folder.release(b);
    EXPECT_FALSE(IsLoaded(folder.ScenekitPath()));
    // A new engine loads it again.
    IRuledrawInterface* c = folder.create(&first);
    EXPECT_EQ(LoadsSoFar(), loadsBefore + 2);
    folder.release(c);
}

// Two pages' views make and release their engines on their own threads at once: the count stays
// right (the library is freed after the last release only) and the thread checker finds no race.
TEST(RuledrawLibraryTest, EnginesMadeAndReleasedOnTwoThreadsAtOnceKeepTheCountRight) {
    EngineFolder folder("threads");
    folder.AddScenekit();
    ASSERT_TRUE(folder.Load());
    EngineTest::FakeVideoWindow held;
    // This engine keeps the count above zero while the threads run. If an update were lost
    // downwards, the library could be gone after the joins; if lost upwards, it would still be
    // loaded after the last release.
    IRuledrawInterface* keeper = folder.create(&held);
    ASSERT_NE(keeper, nullptr);
    auto churn = [&folder] {
        EngineTest::FakeVideoWindow window;
        for (int round = 0; round < 20; ++round) {
            IRuledrawInterface* engine = folder.create(&window);
            EXPECT_NE(engine, nullptr);
            folder.release(engine);
        }
    };
    std::thread first(churn);
    std::thread second(churn);
    first.join();
    second.join();
    EXPECT_TRUE(IsLoaded(folder.ScenekitPath()));
    folder.release(keeper);
    EXPECT_FALSE(IsLoaded(folder.ScenekitPath()));
}

TEST(RuledrawLibraryTest, ReleasingNullOnlyWarns) {
    EngineFolder folder("null");
    ASSERT_TRUE(folder.Load());
    platform::DebugOutput::Capture capture;
    // The folder holds no analysis library, so the warning comes from the engine library alone,
    // and releasing null does not need an engine to have existed.
    folder.release(nullptr);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"Warning: ReleaseRuledraw is NULL Pointer!\n"}));
}

TEST(RuledrawLibraryTest, AConversionBeforeAnyEngineFailsWithOneText) {
    EngineFolder folder("before");
    folder.AddScenekit();
    ASSERT_TRUE(folder.Load());
    platform::DebugOutput::Capture capture;
    std::vector<uint8_t> sizes(ScenekitApi::kObjectSizeRecordSize, 0);
    int extra = 0;
    // The analysis library lies in the folder, but a conversion does not load it; making an engine
    // does. The handle is therefore still 0x0, the call returns 0 and the output stays untouched.
    EXPECT_EQ(folder.parse("ObjectSize", R"({"MaxRect":[1,2]})", sizes.data(), 512, &extra), 0);
    ASSERT_EQ(capture.texts().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The error number after 0x is left out of the comparison.
    EXPECT_EQ(capture.texts()[0].rfind(
                  "[FAILED]GetScenekitMethod(g_Scenekit = 0x0, szName = IVS_CLIENT_ParseData), err = 0x", 0),
              0u)
        << capture.texts()[0];
    EXPECT_EQ(sizes[0], 0);
}

TEST(RuledrawLibraryTest, TheForwardersPassEveryArgumentThrough) {
    EngineFolder folder("forward");
    folder.AddScenekit();
    ASSERT_TRUE(folder.Load());
    EngineTest::FakeVideoWindow window;
    IRuledrawInterface* engine = folder.create(&window);
    ASSERT_NE(engine, nullptr);
    std::vector<uint8_t> sizes(ScenekitApi::kObjectSizeRecordSize, 0);
    int extra = 0;
    EXPECT_EQ(
        folder.parse("ObjectSize", R"({"MaxRect":[1000,0],"MinRect":[10,20]})", sizes.data(), 512, &extra),
        1);
    EXPECT_EQ(extra, 1);
    // The value is stored low byte first: 1000 is 232 in byte 0 and 3 in byte 1, and 232 + 3 × 256
    // = 1000.
    EXPECT_EQ(sizes[0] | sizes[1] << 8, 1000);
    std::vector<char> text(65536, 0);
    EXPECT_EQ(folder.packet("ObjectSize", sizes.data(), 512, text.data(), 65536), 1);
    EXPECT_STREQ(text.data(), R"({"MaxRect":[1000,0],"MinRect":[10,20]})");
    EXPECT_EQ(folder.packet("ObjectSize", sizes.data(), 512, text.data(), 4), 0);

    // This yields the instance the engine already uses, so its log holds the calls made above. The
    // sizes 512, 65536 and 4 in it show that the arguments arrived unchanged, also for the call
    // that failed on too small a buffer.
    void* scenekit = ::dlopen(folder.ScenekitPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(scenekit, nullptr);
    auto callLog = reinterpret_cast<ScenekitSim::GetCallLogFn>(::dlsym(scenekit, "SCENEKIT_Sim_GetCallLog"));
    std::vector<char> log(1024, 0);
    callLog(log.data(), 1024);
    EXPECT_STREQ(log.data(),
                 "IVS_CLIENT_ParseData(ObjectSize,512)=1\n"
                 "IVS_CLIENT_PacketData(ObjectSize,512,65536)=1\n"
                 "IVS_CLIENT_PacketData(ObjectSize,512,4)=0\n");
    ::dlclose(scenekit);
    folder.release(engine);
}

TEST(RuledrawLibraryTest, AMissingFunctionFailsItsCallsWithBothTexts) {
    EngineFolder folder("nopacket");
    folder.AddScenekit(SCENEKIT_NO_PACKET_LIBRARY);
    ASSERT_TRUE(folder.Load());
    EngineTest::FakeVideoWindow window;
    // Making the engine succeeds although a function is missing, because the function is looked up
    // when it is called.
    IRuledrawInterface* engine = folder.create(&window);
    ASSERT_NE(engine, nullptr);
    std::vector<uint8_t> sizes(ScenekitApi::kObjectSizeRecordSize, 0);
    std::vector<char> text(65536, 'Z');
    platform::DebugOutput::Capture capture;
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(folder.packet("ObjectSize", sizes.data(), 512, text.data(), 65536), 0);
    }
    const std::vector<std::string> texts = capture.texts();
    // Two calls leave four texts: the lookup is repeated each time and reports both its own
    // failure and that of the call. Here the handle is not 0x0, unlike in a conversion before any
    // engine.
    ASSERT_EQ(texts.size(), 4u);
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(texts[2 * call].rfind("[FAILED]GetProcAddress(g_Scenekit = 0x", 0), 0u) << texts[2 * call];
        EXPECT_NE(texts[2 * call].find("szName = IVS_CLIENT_PacketData), err = 0x"), std::string::npos);
        EXPECT_EQ(texts[2 * call].substr(texts[2 * call].size() - 2), "\n\n");
        EXPECT_EQ(texts[2 * call + 1].rfind("[FAILED]GetScenekitMethod(g_Scenekit = 0x", 0), 0u);
        EXPECT_EQ(texts[2 * call + 1].find("g_Scenekit = 0x0,"), std::string::npos);
    }
    // The buffer was filled with Z, so this shows that a failed call does not write to it.
    EXPECT_EQ(text[0], 'Z');
    // The other function is there and works.
    EXPECT_EQ(folder.parse("ObjectSize", R"({"MinRect":[3,4]})", sizes.data(), 512, nullptr), 1);
    // The first value of MinRect is at byte 8 of the record, and a null last argument is accepted
    // by the conversion.
    EXPECT_EQ(sizes[8], 3);
    folder.release(engine);
}

}  // namespace
