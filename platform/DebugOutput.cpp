/*
 * Hands each debug text to standard error, if the environment asks for it, and to every capture
 * registered at that moment. A capture keeps its own copies under its own mutex, so reading one
 * does not lock the list. Writers take the list lock first and the capture's lock second; code
 * that needs both must keep that order.
 */
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// The listeners; a capture adds and removes itself, the writers walk the list under the same lock,
// so a capture never receives a text after its destructor returned.
std::mutex& listenersMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<DebugOutput::Capture*>& listeners() {
    static std::vector<DebugOutput::Capture*> list;
    return list;
}

bool echoToStandardError() {
    // The variable is read once, at the first non-null write; changing it later has no effect.
    static const bool echo = [] {
        const char* value = std::getenv("PP_DEBUG_OUTPUT");
        return value != nullptr && std::strcmp(value, "stderr") == 0;
    }();
    return echo;
}

}  // namespace

struct DebugOutput::Capture::State {
    mutable std::mutex mutex;
    std::vector<std::string> texts;
};

void DebugOutput::write(const char* text) {
    if (text == nullptr) {
        return;
    }
    if (echoToStandardError()) {
        std::fputs(text, stderr);
    }
    // Held through the whole delivery, so concurrent texts reach all captures in the same order.
    // The mutex is not recursive: receive must not call write.
    std::lock_guard<std::mutex> lock(listenersMutex());
    for (Capture* capture : listeners()) {
        capture->receive(text);
    }
}

DebugOutput::Capture::Capture() : state_(std::make_unique<State>()) {
    std::lock_guard<std::mutex> lock(listenersMutex());
    listeners().push_back(this);
}

DebugOutput::Capture::~Capture() {
    {
        // Waits for a write in progress to finish; state_ is destroyed only after this body, when
        // no writer can reach it.
        std::lock_guard<std::mutex> lock(listenersMutex());
        auto& list = listeners();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void DebugOutput::Capture::receive(const char* text) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->texts.emplace_back(text);
}

std::vector<std::string> DebugOutput::Capture::texts() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->texts;
}

std::string DebugOutput::Capture::joined() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::string all;
    for (const std::string& text : state_->texts) {
        all += text;
    }
    return all;
}

// Counts texts, not occurrences: "abab" adds 1 for the part "ab", and an empty part matches every
// text.
std::size_t DebugOutput::Capture::count(const std::string& part) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return static_cast<std::size_t>(
        std::count_if(state_->texts.begin(), state_->texts.end(),
                      [&part](const std::string& text) { return text.find(part) != std::string::npos; }));
}

void DebugOutput::Capture::clear() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->texts.clear();
}

}  // namespace platform
