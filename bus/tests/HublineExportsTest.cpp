// The bus library as the web service meets it: a copy of Hubline.so in a folder with two test
// components, reached only through its four exports. Everything runs on the main thread here, the
// component thread of this process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bus/HublineExports.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;

struct Recorder {
    std::vector<std::string> texts;
    // Each call is kept as one string, `isBinary:length:text`. The length comes from the pointer
    // and the text is read up to its terminator, so a length that disagrees with the text shows up
    // in the comparison.
    void Send(int isBinary, const char* text, int* length) {
        texts.push_back(std::to_string(isBinary) + ":" + std::to_string(*length) + ":" + text);
    }
};

class HublineExportsTest : public ::testing::Test {
  protected:
    // The library copy, its data file, the settings file and the environment variable are all in
    // place before the library is loaded, so whatever it reads, at load or later, is this test's
    // own.
    void SetUp() override {
        fs::copy_file(HUBLINE_LIBRARY, folder_ / "Hubline.so");
        fs::copy_file(TEST_COMPONENT_A, folder_ / "ComponentA.so");
        // The GetVersion test expects this number back, which ties the reply to the file beside
        // the loaded copy.
        std::ofstream(folder_ / "plugin.data") << "\"version\":\"9.8.7\"\n";
        std::ofstream(folder_ / "settings.json")
            << "{\"busDebugLog\": \"" << (folder_ / "bus.log").string() << "\"}";
        ::setenv("PUSHPORT_SETTINGS", (folder_ / "settings.json").c_str(), 1);
        // RTLD_NOW makes an unresolved symbol fail here, at the assertion, and not in the middle
        // of a test. RTLD_LOCAL keeps the library's symbols out of the global scope, so the tests
        // reach it by dlsym alone.
        hubline_ = ::dlopen((folder_ / "Hubline.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(hubline_, nullptr) << ::dlerror();
        // Loading the same path twice in one process gives the same image, so this handle sees the
        // state of the component that the library drives. It also keeps that image loaded until
        // TearDown, so the journal can still be read after the clear.
        component_ = ::dlopen((folder_ / "ComponentA.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(component_, nullptr) << ::dlerror();
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, and then one or both handles may
        // still be null.
        if (component_ != nullptr) {
            ::dlclose(component_);
        }
        if (hubline_ != nullptr) {
            ::dlclose(hubline_);
        }
        ::unsetenv("PUSHPORT_SETTINGS");
    }
    // F is the function pointer type the caller expects; nothing checks it against the symbol. A
    // name that is not exported gives null.
    template <class F>
    F Export(const char* name) {
        return reinterpret_cast<F>(::dlsym(hubline_, name));
    }
    std::vector<std::string> Journal() {
        auto journal = reinterpret_cast<const char* (*)()>(::dlsym(component_, "TestComponentJournal"));
        std::vector<std::string> lines;
        std::istringstream text(journal());
        for (std::string line; std::getline(text, line);) {
            // Keeps what stands between the first colon and the last `@`: `3:ClearModule@x`
            // becomes `ClearModule`. A line lacking either mark is kept whole on that side,
            // because npos + 1 is 0 and substr accepts npos as a length.
            std::string body = line.substr(line.find(':') + 1);
            lines.push_back(body.substr(0, body.rfind('@')));
        }
        return lines;
    }

    // Must stay declared before folder_, which is initialised from it.
    const platform::RunFolder own_{"hubline-exports"};
    const fs::path& folder_ = own_.Path();
    void* hubline_ = nullptr;
    void* component_ = nullptr;
};

TEST_F(HublineExportsTest, InitAndClearDriveTheComponentsOfTheLibraryFolder) {
    auto init = Export<InitHublineFn>(kInitHublineExport);
    auto clear = Export<ClearHublineFn>(kClearHublineExport);
    ASSERT_NE(init, nullptr);
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(init());
    EXPECT_TRUE(init());
    EXPECT_TRUE(clear());
    // The first initialisation hands the components only the resolver; the second changes nothing.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"CheckModule", "InitModule(reduced)", "ClearModule"}));
}

TEST_F(HublineExportsTest, PluginAnswersThroughTheSendFunction) {
    auto create = Export<CreatePluginFn>(kCreatePluginExport);
    auto destroy = Export<DestroyPluginFn>(kDestroyPluginExport);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    Recorder recorder;
    PluginCallbacks callbacks;
    // The recorder and the callbacks are locals that outlive the plugin, which is destroyed before
    // they go out of scope; the bound send points at the recorder.
    callbacks.send.bind(&recorder, &Recorder::Send);
    IPlugin* plugin = create(&callbacks);
    ASSERT_NE(plugin, nullptr);
    std::string request = R"({"method":"GetVersion","params":{},"id":12})";
    int length = static_cast<int>(request.size());
    EXPECT_EQ(plugin->PostMessage(0, request.c_str(), &length), 1);
    destroy(plugin);
    // The whole layout is compared, three-space indent and final newline included. The length is
    // 40 bytes, without the terminator, so the recorded string begins `0:40:`.
    const std::string reply = "{\n   \"id\" : 12,\n   \"result\" : \"9.8.7\"\n}\n";
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"0:" + std::to_string(reply.size()) + ":" + reply});
}

TEST_F(HublineExportsTest, NullCallbacksAndNullPluginAreHarmless) {
    auto create = Export<CreatePluginFn>(kCreatePluginExport);
    auto destroy = Export<DestroyPluginFn>(kDestroyPluginExport);
    IPlugin* plugin = create(nullptr);
    ASSERT_NE(plugin, nullptr);
    std::string request = R"({"method":"SetScreenSize","params":{"width":1,"height":2},"id":1})";
    int length = static_cast<int>(request.size());
    // No send function is bound here. The result is not compared; the test passes when this call
    // and both destroy calls return.
    plugin->PostMessage(0, request.c_str(), &length);
    destroy(plugin);
    destroy(nullptr);
    SUCCEED();
}

TEST_F(HublineExportsTest, DebugLogGoesWhereTheSettingsSay) {
    auto create = Export<CreatePluginFn>(kCreatePluginExport);
    auto destroy = Export<DestroyPluginFn>(kDestroyPluginExport);
    IPlugin* plugin = create(nullptr);
    std::string request = R"({"method":"SetTabName","params":{"tabName":"Lobby"},"id":1})";
    int length = static_cast<int>(request.size());
    plugin->PostMessage(0, request.c_str(), &length);
    destroy(plugin);
    // Read only after the plugin is destroyed. The searches accept anything before `[info]` on a
    // line, but the newline in each pins where the line ends.
    std::ifstream log(folder_ / "bus.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("[info] CPlugin::SetTabName\n"), std::string::npos);
    EXPECT_NE(text.str().find("[info] Lobby\n"), std::string::npos);
}

}  // namespace
