/*
 * Records sound requests in a process-wide state under one mutex: the log of requests, the file
 * that counts as playing and the switch that makes play fail.
 */
#include "platform/Sound.h"

#include <mutex>

namespace platform {
namespace {

struct SoundState {
    std::mutex mutex;
    std::vector<std::string> log;
    std::string playing;
    bool accepts = true;
};

SoundState& state() {
    static SoundState instance;
    return instance;
}

}  // namespace

bool Sound::play(const std::string& file) {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    // Logged even when the request is refused below.
    s.log.push_back(file);
    // A refusal leaves the playing file as it was, even when the request was a stop.
    if (!s.accepts) {
        return false;
    }
    // An empty name lands here as well, so playing() then returns "".
    s.playing = file;
    return true;
}

std::vector<std::string> Sound::log() {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.log;
}

std::string Sound::playing() {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.playing;
}

void Sound::setAccepts(bool accepts) {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.accepts = accepts;
}

void Sound::reset() {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.log.clear();
    s.playing.clear();
    s.accepts = true;
}

}  // namespace platform
