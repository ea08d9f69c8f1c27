/*
 * Code under test asks its ComponentContext for a function, Resolve answers with a free function
 * from FakeExports, and that function reports back to the one PlayLibraryFake instance. The free
 * functions have no object to work on, so the journal, the set results and the values handed out
 * live in that shared instance behind one mutex. A test calls Reset, then Bind, then sets results
 * or removes names, and reads Calls and Asked at the end. Asked holds every lookup, even those
 * answered with null, while Calls holds only functions that ran.
 */
#pragma once
// A resolver that answers with functions of this test program standing for play-library exports:
// each writes "<name>(<arguments>)" to the call journal and answers the result set for it.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"

namespace PlayersTesting {

// State lasts for the whole process, so what one test sets stays in force for the next until Reset
// clears it.
class PlayLibraryFake {
  public:
    // Built on first use. The static belongs to an inline member function, so all source files
    // that include this header share one object.
    static PlayLibraryFake& Instance() {
        static PlayLibraryFake fake;
        return fake;
    }

    // Must restore the same defaults as the member initialisers below, port 7 and a picture of 0
    // by 0. Contexts bound earlier stay bound.
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
        asked_.clear();
        results_.clear();
        missing_.clear();
        freePort_ = 7;
        width_ = 0;
        height_ = 0;
    }
    // Takes the full export name, such as "REEL_OpenStream", because Record looks it up in that
    // form. The result holds for every later call until it is set again or Reset runs.
    void SetResult(const std::string& name, int result) {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[name] = result;
    }
    // What GetFreePort hands out and GetPictureSize reports.
    void SetFreePort(int port) {
        std::lock_guard<std::mutex> lock(mutex_);
        freePort_ = port;
    }
    void SetPictureSize(int width, int height) {
        std::lock_guard<std::mutex> lock(mutex_);
        width_ = width;
        height_ = height;
    }
    int FreePort() {
        std::lock_guard<std::mutex> lock(mutex_);
        return freePort_;
    }
    std::pair<int, int> PictureSize() {
        std::lock_guard<std::mutex> lock(mutex_);
        return {width_, height_};
    }
    // From now on Resolve answers null for this full export name. Only Reset brings it back, and a
    // pointer resolved earlier still works.
    void Remove(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        missing_.push_back(name);
    }
    // Returns a copy, so the caller can compare it without holding the lock.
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

    // Answers 1 unless SetResult chose another value for the name. The mutex is not recursive, so
    // exports must read FreePort or PictureSize in a separate call and never hold the lock here.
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
    int freePort_ = 7;
    int width_ = 0;
    int height_ = 0;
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
// The header's content is not journaled, only whether there was one: port 3 without a header gives
// "REEL_OpenStream(3,null,1,157286400)".
inline int OpenStream(int port, const char* header, int headerLength, int bufferBytes) {
    return PlayLibraryFake::Instance().Record(
        "REEL_OpenStream", std::to_string(port) + "," + (header == nullptr ? "null" : "data") + "," +
                               std::to_string(headerLength) + "," + std::to_string(bufferBytes));
}
// std::to_string writes a float with six decimals, so 0.5f appears as "0.500000" and expected
// journals must spell it that way.
inline int SetPlaySpeed(int port, float speed) {
    return PlayLibraryFake::Instance().Record("REEL_SetPlaySpeed",
                                              std::to_string(port) + "," + std::to_string(speed));
}

// The functions of the window players: integers are written as numbers, pointers as "p" or "null".
inline std::string Args(std::initializer_list<long long> values) {
    // Empty text marks the first value, which gets no comma: {3, 1} becomes "3,1" and an empty
    // list stays "".
    std::string text;
    for (long long value : values) {
        text += (text.empty() ? "" : ",") + std::to_string(value);
    }
    return text;
}
// Reduces a pointer to 1, or 0 for null, so that journal entries do not depend on addresses that
// change from run to run.
inline long long Ptr(const void* pointer) {
    return pointer == nullptr ? 0 : 1;
}
// The generated signature must equal the one the caller casts the pointer to, since Resolve passes
// it on as void* and no compiler check remains.
#define PLAYERS_FAKE_EXPORT_1(name)                                          \
    inline int name(int a) {                                                 \
        return PlayLibraryFake::Instance().Record("REEL_" #name, Args({a})); \
    }
#define PLAYERS_FAKE_EXPORT_2(name)                                             \
    inline int name(int a, int b) {                                             \
        return PlayLibraryFake::Instance().Record("REEL_" #name, Args({a, b})); \
    }
// A name added here also needs an entry in Resolve's table, or lookups for it answer null.
PLAYERS_FAKE_EXPORT_1(ReleasePort)
PLAYERS_FAKE_EXPORT_1(ResetSourceBuffer)
PLAYERS_FAKE_EXPORT_1(CloseStream)
PLAYERS_FAKE_EXPORT_1(SetFileNameEncodeType)
PLAYERS_FAKE_EXPORT_1(Stop)
PLAYERS_FAKE_EXPORT_1(StepPlayGroup)
PLAYERS_FAKE_EXPORT_2(SetStreamOpenMode)
PLAYERS_FAKE_EXPORT_2(Pause)
PLAYERS_FAKE_EXPORT_2(SetDisplayBuf)
PLAYERS_FAKE_EXPORT_2(SetCacheMode)
PLAYERS_FAKE_EXPORT_2(AntiAliasEnable)
PLAYERS_FAKE_EXPORT_2(VerticalSyncEnable)
PLAYERS_FAKE_EXPORT_2(SetPicQuality)
PLAYERS_FAKE_EXPORT_2(AddToPlayGroup)
PLAYERS_FAKE_EXPORT_2(DelFromPlayGroup)
PLAYERS_FAKE_EXPORT_2(PausePlayGroup)
PLAYERS_FAKE_EXPORT_2(SetPlayGroupDirection)
#undef PLAYERS_FAKE_EXPORT_1
#undef PLAYERS_FAKE_EXPORT_2
inline int GetFreePort(int* port) {
    *port = PlayLibraryFake::Instance().FreePort();
    // The port is written before the result is chosen, so it is filled in even when SetResult
    // forces a 0.
    return PlayLibraryFake::Instance().Record("REEL_GetFreePort", "");
}
inline int SetEngine(int port, int decode, int render) {
    return PlayLibraryFake::Instance().Record("REEL_SetEngine", Args({port, decode, render}));
}
inline int Play(int port, intptr_t window) {
    // The window is journaled as its numeric value, unlike the data and callback pointers, so a
    // test can tell which window was passed.
    return PlayLibraryFake::Instance().Record("REEL_Play", Args({port, static_cast<long long>(window)}));
}
inline int InputData(int port, const char* data, int length) {
    return PlayLibraryFake::Instance().Record("REEL_InputData", Args({port, Ptr(data), length}));
}
inline int SetColor(int port, int region, int brightness, int contrast, int saturation, int hue) {
    return PlayLibraryFake::Instance().Record("REEL_SetColor",
                                              Args({port, region, brightness, contrast, saturation, hue}));
}
inline int GetPictureSize(int port, int* width, int* height) {
    // Both numbers come from one locked read, so a concurrent SetPictureSize cannot mix an old
    // width with a new height.
    const auto [w, h] = PlayLibraryFake::Instance().PictureSize();
    *width = w;
    *height = h;
    return PlayLibraryFake::Instance().Record("REEL_GetPictureSize", Args({port}));
}
// Kind 1 answers a frame time of 2026-12-17 01:02:03 when it succeeds.
inline int QueryInfo(int port, int kind, char* buffer, int size, int* returned) {
    // Recorded first because the result decides whether the buffer is filled: with a forced 0,
    // buffer and returned stay untouched.
    const int result = PlayLibraryFake::Instance().Record("REEL_QueryInfo", Args({port, kind, size}));
    // The 24 bytes are six 32-bit integers, from year down to second. A smaller buffer is left
    // alone, though the result is still answered.
    if (result != 0 && kind == 1 && size >= 24) {
        const int32_t time[6] = {2026, 12, 17, 1, 2, 3};
        std::memcpy(buffer, time, sizeof time);
        *returned = 24;
    }
    return result;
}
// The callback is journaled but not kept or called, so no drawing ever happens through it.
inline int RigisterDrawFun(int port, void* callback, void* user) {
    return PlayLibraryFake::Instance().Record("REEL_RigisterDrawFun", Args({port, Ptr(callback), Ptr(user)}));
}
inline int SetIVSCallBack(int port, void* callback, void* user) {
    return PlayLibraryFake::Instance().Record("REEL_SetIVSCallBack", Args({port, Ptr(callback), Ptr(user)}));
}
inline int SetDecInfoCallBack(int port, void* callback, void* user) {
    return PlayLibraryFake::Instance().Record("REEL_SetDecInfoCallBack",
                                              Args({port, Ptr(callback), Ptr(user)}));
}
// Args takes integers only, so the text with the float speed is put together by hand.
inline int SetPlayGroupSpeed(int group, float speed) {
    return PlayLibraryFake::Instance().Record("REEL_SetPlayGroupSpeed",
                                              std::to_string(group) + "," + std::to_string(speed));
}
}  // namespace FakeExports

// Defined after FakeExports because the table needs the addresses of those functions.
inline void* PlayLibraryFake::Resolve(const char* module, const char* name) {
    const std::string function = name == nullptr ? "" : name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Logged before any check, so Asked also shows lookups that fail because of a removed
        // name, a wrong module or an unknown function.
        asked_.push_back(std::string(module == nullptr ? "" : module) + "|" + function);
        for (const std::string& gone : missing_) {
            if (gone == function) {
                return nullptr;
            }
        }
    }
    // Built once, on the first lookup that gets past the removed names. Removal is therefore
    // checked separately and never alters this table.
    static const std::map<std::string, void*> exports = {
        {"REEL_PlaySoundShare", reinterpret_cast<void*>(&FakeExports::PlaySoundShare)},
        {"REEL_StopSoundShare", reinterpret_cast<void*>(&FakeExports::StopSoundShare)},
        {"REEL_ChooseAudio", reinterpret_cast<void*>(&FakeExports::ChooseAudio)},
        {"REEL_AdjustWaveAudio", reinterpret_cast<void*>(&FakeExports::AdjustWaveAudio)},
        {"REEL_OpenStream", reinterpret_cast<void*>(&FakeExports::OpenStream)},
        {"REEL_SetPlaySpeed", reinterpret_cast<void*>(&FakeExports::SetPlaySpeed)},
#define PLAYERS_FAKE_ENTRY(name) {"REEL_" #name, reinterpret_cast<void*>(&FakeExports::name)},
        PLAYERS_FAKE_ENTRY(ReleasePort) PLAYERS_FAKE_ENTRY(ResetSourceBuffer) PLAYERS_FAKE_ENTRY(CloseStream)
            PLAYERS_FAKE_ENTRY(SetFileNameEncodeType) PLAYERS_FAKE_ENTRY(Stop) PLAYERS_FAKE_ENTRY(
                StepPlayGroup) PLAYERS_FAKE_ENTRY(SetStreamOpenMode) PLAYERS_FAKE_ENTRY(Pause)
                PLAYERS_FAKE_ENTRY(SetDisplayBuf) PLAYERS_FAKE_ENTRY(SetCacheMode)
                    PLAYERS_FAKE_ENTRY(AntiAliasEnable) PLAYERS_FAKE_ENTRY(VerticalSyncEnable)
                        PLAYERS_FAKE_ENTRY(SetPicQuality) PLAYERS_FAKE_ENTRY(AddToPlayGroup)
                            PLAYERS_FAKE_ENTRY(DelFromPlayGroup) PLAYERS_FAKE_ENTRY(PausePlayGroup)
                                PLAYERS_FAKE_ENTRY(SetPlayGroupDirection) PLAYERS_FAKE_ENTRY(GetFreePort)
                                    PLAYERS_FAKE_ENTRY(SetEngine) PLAYERS_FAKE_ENTRY(Play)
                                        PLAYERS_FAKE_ENTRY(InputData) PLAYERS_FAKE_ENTRY(SetColor)
                                            PLAYERS_FAKE_ENTRY(GetPictureSize) PLAYERS_FAKE_ENTRY(QueryInfo)
                                                PLAYERS_FAKE_ENTRY(RigisterDrawFun)
                                                    PLAYERS_FAKE_ENTRY(SetIVSCallBack)
                                                        PLAYERS_FAKE_ENTRY(SetDecInfoCallBack)
                                                            PLAYERS_FAKE_ENTRY(SetPlayGroupSpeed)
#undef PLAYERS_FAKE_ENTRY
    };
    // The match is exact, including case and the single backslash; "Sdkshelf/Reelcast" with a
    // forward slash gets null.
    if (std::string(module == nullptr ? "" : module) != "Sdkshelf\\Reelcast") {
        return nullptr;
    }
    auto found = exports.find(function);
    return found == exports.end() ? nullptr : found->second;
}

}  // namespace PlayersTesting
