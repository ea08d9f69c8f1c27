/*
 * Lets a test read back what was printed and drive a console command without a real console.
 * LogCapture hooks the print log for its lifetime and stores lines under a mutex, so queries work
 * on a copy. TestConsoleFactory hands out a TestConsole and remembers the latest one, through
 * which a test runs command lines once a command has been registered.
 */
#pragma once
// Shared helpers of the tools tests: print-log capture and a small console component.
#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "infra/base/PrintLog.h"
#include "infra/tools/component/IConsole.h"

namespace ToolsTest {

// Collects every printed line (prefix included) while it lives.
class LogCapture {
  public:
    LogCapture() {
        // Set before the hook goes in, since hook drops lines while the pointer is null; the
        // destructor undoes both in reverse. The pointer is shared, so only one capture may live
        // at a time.
        instance() = this;
        General::Infra::addLogHook(General::Infra::LogHook(&LogCapture::hook));
    }
    ~LogCapture() {
        General::Infra::removeLogHook(General::Infra::LogHook(&LogCapture::hook));
        instance() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_lines;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_lines.clear();
    }
    // The message texts: each captured line with its prefix cut to the given text's length.
    std::vector<std::string> texts(const std::vector<std::string>& expected) {
        std::vector<std::string> all = lines();
        std::vector<std::string> result;
        for (size_t i = 0; i < all.size(); ++i) {
            size_t length = i < expected.size() ? expected[i].size() : 0;
            // With "hello" expected, "[I] hello" gives its last 5 characters. A line shorter than
            // its expected text stays whole, and a line beyond the expected list becomes "", so
            // surplus output still shows in the result's size.
            result.push_back(all[i].size() >= length ? all[i].substr(all[i].size() - length) : all[i]);
        }
        return result;
    }
    bool contains(const std::string& text) {
        for (const std::string& line : lines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    int count(const std::string& text) {
        int n = 0;
        for (const std::string& line : lines()) {
            // Counts matching lines, not occurrences: a line holding the text twice adds one.
            if (line.find(text) != std::string::npos) {
                ++n;
            }
        }
        return n;
    }

  private:
    static LogCapture*& instance() {
        static LogCapture* current = nullptr;
        return current;
    }
    static void hook(const char* line) {
        LogCapture* capture = instance();
        if (capture == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> hold(capture->m_mutex);
        capture->m_lines.emplace_back(line);
    }

    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

inline bool endsWith(const std::string& text, const std::string& end) {
    // The size test comes first because the unsigned subtraction would wrap for a shorter text.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A console that keeps the registered commands and runs a typed command line.
class TestConsole : public General::Manager::IConsole {
  public:
    bool registerCommand(const char* name, const char* help, CommandProc proc) override {
        if (m_refuse) {
            return false;
        }
        m_name = name;
        m_help = help;
        m_proc = proc;
        return true;
    }
    // "ntf -sock on" calls the "ntf" handler with {"-sock", "on"}.
    int run(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        // Before any registration m_name is empty and a blank line matches it, so the null test is
        // what stops that call.
        if (command != m_name || m_proc == nullptr) {
            return -1;
        }
        std::vector<std::string> args;
        for (std::string word; words >> word;) {
            args.push_back(word);
        }
        std::vector<char*> argv;
        for (std::string& arg : args) {
            // These pointers reach into args, so args must be complete first: growing it could
            // move the strings.
            argv.push_back(arg.data());
        }
        // Ends the array as for main; the count passed leaves it out.
        argv.push_back(nullptr);
        return m_proc(static_cast<int>(args.size()), argv.data());
    }

    std::string m_name;
    std::string m_help;
    CommandProc m_proc = nullptr;
    bool m_refuse = false;
};

class TestConsoleFactory : public General::Manager::IConsole::IFactory {
  public:
    General::Manager::IConsole* create() override {
        auto* console = new TestConsole();
        // Not owned here: usable only while the console created last still exists.
        m_last = console;
        return console;
    }
    std::atomic<TestConsole*> m_last{nullptr};
};

}  // namespace ToolsTest
