#pragma once
// The device libraries' host: the device client (Devlink.so) with the simulated device 10.1.0.5
// logged in, a folder the page may use, file dialogs reset, page events kept, and a
// component thread that is the test's own (tasks from the workers wait until the test pumps them).
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/tests/DevlinkHost.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/ISnapManagerSet.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "platform/FileDialogs.h"

namespace LibraryTesting {

namespace fs = std::filesystem;

// The threads of this process, by their system ids.
inline std::set<std::string> ThreadIds() {
    std::set<std::string> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.') {
                ids.insert(entry->d_name);
            }
        }
        closedir(tasks);
    }
    return ids;
}

// Waits at most half a second until `settled` holds for the threads listed. A thread that was
// joined can still be listed for a moment (the system takes it away just after it wakes the join),
// and so can one that ended just before an earlier list was read; one that still runs stays.
template <typename Settled>
std::set<std::string> ThreadIdsOnce(Settled settled) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    std::set<std::string> ids = ThreadIds();
    while (!settled(ids) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ids = ThreadIds();
    }
    return ids;
}

// The threads of this process that are not among `earlier`, once there are none (or half a second).
inline std::set<std::string> ThreadsBesides(const std::set<std::string>& earlier) {
    const auto besidesOf = [&](const std::set<std::string>& ids) {
        std::set<std::string> besides;
        for (const std::string& id : ids) {
            if (earlier.count(id) == 0) {
                besides.insert(id);
            }
        }
        return besides;
    };
    return besidesOf(ThreadIdsOnce([&](const std::set<std::string>& ids) { return besidesOf(ids).empty(); }));
}

// How many of `earlier` are still listed, once at most `most` are (or half a second).
inline size_t ThreadsLeftOf(const std::set<std::string>& earlier, size_t most) {
    const auto leftOf = [&](const std::set<std::string>& ids) {
        size_t left = 0;
        for (const std::string& id : ids) {
            left += earlier.count(id);
        }
        return left;
    };
    return leftOf(ThreadIdsOnce([&](const std::set<std::string>& ids) { return leftOf(ids) <= most; }));
}

class DeviceLibraryHost : public DevlinkTesting::DevlinkHost {
  protected:
    void SetUp() override {
        // The thread checker starts a thread of its own at the first thread made: before any count.
        std::thread([] {}).join();
        DevlinkHost::SetUp();
        SetSampleLibrary(R"({})");
        registries_.Signals().RegisterSignal("commonComExitSignal", &commonComExit_);
        registries_.Signals().RegisterSignal("localFuncOPExitSignal", &localFuncOPExit_);
        context_.SendPageText.bind(this, &DeviceLibraryHost::OnPageText);
        context_.RunAndReleaseTask.bind(&tasks_, &HostTesting::TaskQueue::RunAndRelease);
        storage_ = (fs::path(tempDir_) / "storage").string();
        fs::create_directories(storage_);
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            (fs::path(tempDir_) / "settings.json").string(), std::vector<std::string>{storage_});
        platform::FileDialogs::reset();
        snapSet_ = RegisterEmpty<Partsdeck::ISnapManagerSet>("");
        LoadObjects();
        StartUp("Protocol2");
        lastLogin_ = LoginFirstDevice();
    }
    // The objects of a test, made before the host's start-up signals.
    virtual void LoadObjects() {}
    virtual void ReleaseObjects() {}
    void TearDown() override {
        ReleaseObjects();
        Pump();
        platform::FileDialogs::reset();
        pageFolders_.reset();
        DevlinkHost::TearDown();
    }

    // The simulated device 10.1.0.5 with the given "sampleLibrary" and "workSuitLibrary".
    static void SetSampleLibrary(const std::string& library, const std::string& workSuits = "{}") {
        const std::string devices = R"({"devices": [{"address": "10.1.0.5", "port": 37777, "channels": 1,
            "user": "admin", "password": "secret1", "sampleLibrary": )" + library +
                                    R"(, "workSuitLibrary": )" + workSuits + "}]}";
        ASSERT_EQ(DevlinkTesting::Sim<decltype(&WIRELINK_Sim_SetDevicesText)>("WIRELINK_Sim_SetDevicesText")(
                      devices.c_str()),
                  1);
    }
    static Json::Value DeviceState() {
        auto state = DevlinkTesting::Sim<decltype(&WIRELINK_Sim_SnapState)>("WIRELINK_Sim_SnapState");
        std::string text(1 << 16, '\0');
        const int32_t length = state("10.1.0.5", 37777, text.data(), static_cast<int32_t>(text.size()));
        text.resize(static_cast<size_t>(std::max(length, 0)));
        Json::Value parsed;
        Foundation::ParseJson(text, parsed);
        return parsed;
    }
    // A folder of the storage folder with files of those names (a trailing "/" makes a folder).
    std::string Folder(const std::string& name, const std::vector<std::string>& entries) {
        const fs::path folder = fs::path(storage_) / name;
        fs::create_directories(folder);
        for (const std::string& entry : entries) {
            if (entry.back() == '/') {
                fs::create_directories(folder / entry);
                continue;
            }
            std::ofstream(folder / entry, std::ios::binary) << std::string(3000, static_cast<char>(entry[0]));
        }
        return folder.string();
    }

    void Pump() { tasks_.Pump(); }
    // The events of that name once `count` of them arrived (10 s at most).
    std::vector<Json::Value> WaitForEvents(const std::string& name, size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            Pump();
            std::vector<Json::Value> found = Events(name);
            if (found.size() >= count || std::chrono::steady_clock::now() > end) {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::vector<Json::Value> Events(const std::string& name) { return texts_.EventParams(name); }
    // The answer of a page call answered later with that id; null while none came.
    Json::Value Reply(int id) { return texts_.Reply(id); }

    // A folder of `count` small pictures named 00000.jpg, 00001.jpg, ... (in the order they are sent).
    std::string ManyPictures(const std::string& name, int count) {
        const fs::path folder = fs::path(storage_) / name;
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            char file[16];
            std::snprintf(file, sizeof(file), "%05d.jpg", i);
            std::ofstream(folder / file, std::ios::binary) << std::string(64, 'p');
        }
        return folder.string();
    }

    Foundation::CSignal0<> commonComExit_;
    Foundation::CSignal0<> localFuncOPExit_;
    Foundation::CSharedPtr<Partsdeck::ISnapManagerSet> snapSet_;
    std::string storage_;  // a folder the page may use
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;

  private:
    void OnPageText(const char* text) { texts_.Add(text); }

    // Every task waits for Pump, even one handed over on the test's thread.
    HostTesting::TaskQueue tasks_{HostTesting::TaskQueue::Mode::QueueAll};
    HostTesting::PageTexts texts_;
};

}  // namespace LibraryTesting
