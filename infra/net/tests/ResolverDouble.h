#pragma once
// A resolver standing in for the system's, for the tests of name lookups: names of its table answer
// with their numeric address, the held names are kept until released (as a resolver whose server
// never answers), and any other name is refused at once.
#include <netdb.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "infra/net/CGetHostByName.h"
#include "infra/net/tests/NetTestSupport.h"

namespace NetTest {

class ResolverDouble {
  public:
    static constexpr const char* kHeld = "never.answers.test";

    static void Install(std::map<std::string, std::string> table, std::set<std::string> held = {kHeld}) {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().table = std::move(table);
        state().heldNames = std::move(held);
        state().released = false;
        General::NetFramework::CGetHostByName::SetResolver({&resolve, &release});
    }
    // Lets every held lookup go and waits until their jobs are done with them.
    static bool Uninstall() {
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            state().released = true;
        }
        state().changed.notify_all();
        General::NetFramework::CGetHostByName::SetResolver({nullptr, nullptr});
        return waitFor(
            [] { return Held() == 0 && General::NetFramework::CGetHostByName::StuckLookups() == 0; });
    }
    static int Held() {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().held;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<std::string, std::string> table;
        std::set<std::string> heldNames;
        bool released = false;
        int held = 0;
    };
    static State& state() {
        static auto* kept = new State();  // jobs may still leave it while the process ends
        return *kept;
    }
    static int resolve(const char* name, const addrinfo* hints, addrinfo** answers) {
        std::unique_lock<std::mutex> lock(state().mutex);
        if (state().heldNames.count(name) != 0) {
            ++state().held;
            state().changed.wait(lock, [] { return state().released; });
            --state().held;
            return EAI_AGAIN;
        }
        const auto entry = state().table.find(name);
        if (entry == state().table.end()) {
            return EAI_NONAME;
        }
        addrinfo numeric = *hints;
        numeric.ai_flags |= AI_NUMERICHOST;
        return getaddrinfo(entry->second.c_str(), nullptr, &numeric, answers);
    }
    static void release(addrinfo* answers) { freeaddrinfo(answers); }
};

}  // namespace NetTest
