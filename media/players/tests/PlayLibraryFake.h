#pragma once
// A resolver that answers with functions of this test program standing for play-library exports:
// each writes "<name>(<arguments>)" to the call journal and answers the result set for it.
#include <cstdarg>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"

namespace PlayersTesting {

class PlayLibraryFake {
  public:
    static PlayLibraryFake& Instance() {
        static PlayLibraryFake fake;
        return fake;
    }

    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
        asked_.clear();
        results_.clear();
        missing_.clear();
    }
    void SetResult(const std::string& name, int result) {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[name] = result;
    }
    void Remove(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        missing_.push_back(name);
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::vector<std::string> Asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

    // The resolver delegate's target.
    void* Resolve(const char* module, const char* name);

    int Record(const std::string& name, const std::string& arguments) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(name + "(" + arguments + ")");
        auto found = results_.find(name);
        return found == results_.end() ? 1 : found->second;
    }

    void Bind(ComponentContext& context) { context.ResolveFunction.bind(this, &PlayLibraryFake::Resolve); }

  private:
    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::string> asked_;
    std::map<std::string, int> results_;
    std::vector<std::string> missing_;
};

namespace FakeExports {
inline int PlaySoundShare(int port) {
    return PlayLibraryFake::Instance().Record("REEL_PlaySoundShare", std::to_string(port));
}
inline int StopSoundShare(int port) {
    return PlayLibraryFake::Instance().Record("REEL_StopSoundShare", std::to_string(port));
}
inline int ChooseAudio(int port, int channel, int enable) {
    return PlayLibraryFake::Instance().Record(
        "REEL_ChooseAudio",
        std::to_string(port) + "," + std::to_string(channel) + "," + std::to_string(enable));
}
inline int AdjustWaveAudio(int port, int volume) {
    return PlayLibraryFake::Instance().Record("REEL_AdjustWaveAudio",
                                              std::to_string(port) + "," + std::to_string(volume));
}
inline int OpenStream(int port, const char* header, int headerLength, int bufferBytes) {
    return PlayLibraryFake::Instance().Record(
        "REEL_OpenStream", std::to_string(port) + "," + (header == nullptr ? "null" : "data") + "," +
                               std::to_string(headerLength) + "," + std::to_string(bufferBytes));
}
inline int SetPlaySpeed(int port, float speed) {
    return PlayLibraryFake::Instance().Record("REEL_SetPlaySpeed",
                                              std::to_string(port) + "," + std::to_string(speed));
}
}  // namespace FakeExports

inline void* PlayLibraryFake::Resolve(const char* module, const char* name) {
    const std::string function = name == nullptr ? "" : name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_.push_back(std::string(module == nullptr ? "" : module) + "|" + function);
        for (const std::string& gone : missing_) {
            if (gone == function) {
                return nullptr;
            }
        }
    }
    static const std::map<std::string, void*> exports = {
        {"REEL_PlaySoundShare", reinterpret_cast<void*>(&FakeExports::PlaySoundShare)},
        {"REEL_StopSoundShare", reinterpret_cast<void*>(&FakeExports::StopSoundShare)},
        {"REEL_ChooseAudio", reinterpret_cast<void*>(&FakeExports::ChooseAudio)},
        {"REEL_AdjustWaveAudio", reinterpret_cast<void*>(&FakeExports::AdjustWaveAudio)},
        {"REEL_OpenStream", reinterpret_cast<void*>(&FakeExports::OpenStream)},
        {"REEL_SetPlaySpeed", reinterpret_cast<void*>(&FakeExports::SetPlaySpeed)},
    };
    if (std::string(module == nullptr ? "" : module) != "Sdkshelf\\Reelcast") {
        return nullptr;
    }
    auto found = exports.find(function);
    return found == exports.end() ? nullptr : found->second;
}

}  // namespace PlayersTesting
