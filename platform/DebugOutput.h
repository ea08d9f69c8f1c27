#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The process's debugger output: libraries write short diagnostic texts here, as they would to an
// attached debugger. Nothing keeps them unless something listens: a `Capture` (a test, a tool)
// receives every text written while it lives, and with the environment variable PP_DEBUG_OUTPUT
// set to "stderr" each text is also echoed to the standard error stream. Safe from any thread.
class DebugOutput {
  public:
    static void write(const char* text);
    static void write(const std::string& text) { write(text.c_str()); }

    // Listens from construction to destruction; the texts come in the order they were written.
    class Capture {
      public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        std::vector<std::string> texts() const;
        // Every text joined, as a debugger window shows them.
        std::string joined() const;
        // How many of the texts written so far contain `part`.
        std::size_t count(const std::string& part) const;
        void clear();

      private:
        friend class DebugOutput;
        void receive(const char* text);

        struct State;
        std::unique_ptr<State> state_;
    };
};

}  // namespace platform
