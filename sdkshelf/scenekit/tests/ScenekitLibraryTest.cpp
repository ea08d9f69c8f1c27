// The stand-in as its callers load it: exports, call log, failures per command, load counter.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sdkshelf/scenekit/ScenekitApi.h"
#include "sdkshelf/scenekit/ScenekitSim.h"

namespace {

std::string OutPath(const char* file) {
    const char* out = std::getenv("PP_OUT_DIR");
    return std::string(out != nullptr ? out : ".") + "/" + file;
}

// Reads the count from the process environment, so it works even while the library is not loaded;
// an unset variable counts as zero loads.
int LoadsSoFar() {
    const char* value = std::getenv(ScenekitSim::kLoadCountVariable);
    return value == nullptr ? 0 : std::atoi(value);
}

class ScenekitLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Taken before dlopen, because the load itself raises the count. Tests compare against
        // this value plus one and so do not depend on how many loads earlier tests made.
        loadsBefore_ = LoadsSoFar();
        handle_ = ::dlopen(OutPath("Scenekit.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << ::dlerror();
        reset_ = reinterpret_cast<ScenekitSim::ResetFn>(::dlsym(handle_, "SCENEKIT_Sim_Reset"));
        ASSERT_NE(reset_, nullptr);
        reset_();
    }
    void TearDown() override {
        // Null when dlopen failed or when the test closed the library itself; gtest runs TearDown
        // after a fatal failure in SetUp too.
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }
    // An unexported name gives a null pointer here, so a test must check the result before calling
    // through it wherever the export is in question.
    template <typename Fn>
    Fn Get(const char* name) {
        return reinterpret_cast<Fn>(::dlsym(handle_, name));
    }
    std::string CallLog() {
        auto getLog = Get<ScenekitSim::GetCallLogFn>("SCENEKIT_Sim_GetCallLog");
        std::vector<char> buffer(4096, 0);
        getLog(buffer.data(), static_cast<int>(buffer.size()));
        return buffer.data();
    }

    void* handle_ = nullptr;
    ScenekitSim::ResetFn reset_ = nullptr;
    int loadsBefore_ = 0;
};

TEST_F(ScenekitLibraryTest, EachLoadIsCountedAndOutlivesTheUnload) {
    auto loadCount = Get<ScenekitSim::GetLoadCountFn>("SCENEKIT_Sim_GetLoadCount");
    EXPECT_EQ(loadCount(), loadsBefore_ + 1);
    // A second reference to the loaded library is no new load.
    void* again = ::dlopen(OutPath("Scenekit.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_EQ(loadCount(), loadsBefore_ + 1);
    ::dlclose(again);
    ::dlclose(handle_);
    // Both references are gone by now; clearing the member keeps TearDown from closing the handle
    // again.
    handle_ = nullptr;
    // Read from the environment rather than through loadCount, whose code may have been unmapped
    // with the library.
    EXPECT_EQ(LoadsSoFar(), loadsBefore_ + 1);
}

TEST_F(ScenekitLibraryTest, CallsAreLoggedAndACommandCanBeMadeToFail) {
    auto parse = Get<ScenekitApi::ParseDataFn>("IVS_CLIENT_ParseData");
    auto packet = Get<ScenekitApi::PacketDataFn>("IVS_CLIENT_PacketData");
    auto fail = Get<ScenekitSim::FailCommandFn>("SCENEKIT_Sim_FailCommand");
    ASSERT_NE(parse, nullptr);
    ASSERT_NE(packet, nullptr);
    std::vector<uint8_t> sizes(ScenekitApi::kObjectSizeRecordSize, 0);
    std::vector<char> text(256, 0);
    EXPECT_EQ(parse("ObjectSize", R"({"MaxRect":[4,2]})", sizes.data(), 512, nullptr), 1);
    fail("ObjectSize", 1);
    // The failing call gets other numbers than the first one, so the later check that byte 0 is
    // still 4, not 9, shows that a forced failure leaves the record alone.
    EXPECT_EQ(parse("ObjectSize", R"({"MaxRect":[9,9]})", sizes.data(), 512, nullptr), 0);
    EXPECT_EQ(packet("ObjectSize", sizes.data(), 512, text.data(), 256), 0);
    EXPECT_EQ(sizes[0], 4);
    // Zero lifts the failure again, and the record from the first parse can now be packed.
    fail("ObjectSize", 0);
    EXPECT_EQ(packet("ObjectSize", sizes.data(), 512, text.data(), 256), 1);
    // MinRect was never in the input; it comes from the zeros the record started with.
    EXPECT_STREQ(text.data(), R"({"MaxRect":[4,2],"MinRect":[0,0]})");
    // Failed calls are logged as well, with the command, the sizes passed and the answer after the
    // equals sign.
    EXPECT_EQ(CallLog(),
              "IVS_CLIENT_ParseData(ObjectSize,512)=1\n"
              "IVS_CLIENT_ParseData(ObjectSize,512)=0\n"
              "IVS_CLIENT_PacketData(ObjectSize,512,256)=0\n"
              "IVS_CLIENT_PacketData(ObjectSize,512,256)=1\n");
    reset_();
    EXPECT_EQ(CallLog(), "");
}

TEST(ScenekitVariantTest, TheTestBuildWithoutPacketDataOnlyParses) {
    void* handle = ::dlopen(SCENEKIT_NO_PACKET_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_NE(::dlsym(handle, "IVS_CLIENT_ParseData"), nullptr);
    EXPECT_EQ(::dlsym(handle, "IVS_CLIENT_PacketData"), nullptr);
    ::dlclose(handle);
}

}  // namespace
