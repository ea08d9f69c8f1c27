// StartHttpSvr / StopHttpSvr of the built Portico.so, copied into a folder with a stand-in bus.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/RunFolder.h"
#include "webservice/tests/TestClient.h"

namespace HttpServer {
namespace {

namespace fs = std::filesystem;
using StartFn = int (*)(const char*, int, int);
using StopFn = bool (*)(int);

// Reaches the built library only through its two exported functions. A test calls Load first,
// since start_ and stop_ are null until then.
class PorticoExportsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The log path goes into the environment here, before a test calls Load, so it is already
        // set when code of the loaded library first runs.
        log_ = folder_ / "calls.log";
        ::setenv("FAKE_HUBLINE_LOG", log_.c_str(), 1);
        ::setenv("PUSHPORT_SETTINGS", (folder_ / "no-settings.json").c_str(), 1);
    }

    // Loads a private copy of Portico.so from the folder (so its own folder is that one).
    void Load(bool withBus) {
        fs::copy_file(PORTICO_PATH, folder_ / "Portico.so");
        if (withBus) {
            fs::copy_file(FAKE_HUBLINE_PATH, folder_ / "Hubline.so");
        }
        // RTLD_NOW resolves every function at load time, so a missing symbol fails at the
        // assertion below with dlerror's text, not in the middle of a test.
        void* library = dlopen((folder_ / "Portico.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        start_ = reinterpret_cast<StartFn>(dlsym(library, "StartHttpSvr"));
        stop_ = reinterpret_cast<StopFn>(dlsym(library, "StopHttpSvr"));
        ASSERT_NE(start_, nullptr);
        ASSERT_NE(stop_, nullptr);
    }
    std::string Calls() {
        // A log that was never created reads as empty text.
        std::ifstream file(log_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Must stay above folder_, which is bound to its path: members are initialised in the order of
    // their declaration.
    const platform::RunFolder own_{"portico-exports"};
    const fs::path& folder_ = own_.Path();
    fs::path log_;
    StartFn start_ = nullptr;
    StopFn stop_ = nullptr;
};

TEST_F(PorticoExportsTest, StopTearsPluginsDownBeforeTheBusUnloadsComponents) {
    Load(true);
    const int port = start_("127.0.0.1", 0, 0);
    ASSERT_GT(port, 0);
    TestClient client(port);
    ASSERT_TRUE(client.Handshake("127.0.0.1:" + std::to_string(port)));
    EXPECT_EQ(client.ReadMessage().value_or(""), "pushport connect ok");
    client.SendMessage(R"({"method":"ConfirmSupportCapability","params":{"capability":"x"},"id":2})");
    EXPECT_EQ(client.ReadMessage().value_or(""), "{\n   \"id\" : 2,\n   \"result\" : true\n}\n");
    EXPECT_TRUE(stop_(port));
    // The whole log is compared, so a repeated, missing or reordered call fails. The client is
    // still connected when stop_ runs, so it is the stop that has to end its plugin.
    EXPECT_EQ(Calls(), "InitHubline\nCreatePlugin\nDestroyPlugin\nClearHubline\n");
    EXPECT_TRUE(client.WaitClosed(3000));
    // A stopped port answers no more; a new start works again.
    const int again = start_("127.0.0.1", 0, 0);
    EXPECT_GT(again, 0);
    EXPECT_TRUE(stop_(again));
}

TEST_F(PorticoExportsTest, WithoutTheBusNothingStarts) {
    Load(false);
    EXPECT_EQ(start_("127.0.0.1", 0, 0), 0);
    // Repeated to check that a failed start does not let the next one succeed.
    EXPECT_EQ(start_("127.0.0.1", 0, 0), 0);
    EXPECT_FALSE(stop_(1));
}

}  // namespace
}  // namespace HttpServer
