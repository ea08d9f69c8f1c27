/*
 * Answers host lookups from a table of listed names and hands the others to getaddrinfo. The table
 * is built inside a static initializer at the first Resolve and only read afterwards, so
 * concurrent lookups need no lock. Successful answers come from getaddrinfo on both paths, so
 * callers free them alike.
 */
#include "infra/net/ResolverStandIn.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace General {
namespace NetFramework {

namespace {

struct ListedName {
    int delayMs = 0;
    std::string address;  // "" answers "unknown name"
};

std::map<std::string, ListedName> ReadListedNames() {
    std::map<std::string, ListedName> names;
    const char* path = std::getenv("PP_RESOLVER_ANSWERS");
    if (path == nullptr || path[0] == '\0') {
        return names;
    }
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::string name;
        ListedName listed;
        // A line without a number after the name is skipped, as is a name starting with '#'. When
        // a name is listed twice, the later line wins.
        if (fields >> name >> listed.delayMs && name[0] != '#') {
            fields >> listed.address;
            names[name] = listed;
        }
    }
    return names;
}

const std::map<std::string, ListedName>& ListedNames() {
    static const auto* names = new std::map<std::string, ListedName>(ReadListedNames());
    return *names;
}

}  // namespace

int ResolverStandIn::Resolve(const char* name, const addrinfo* hints, addrinfo** answers) {
    const auto& names = ListedNames();
    // A null name must not reach find, which would build a std::string from it.
    const auto listed = name == nullptr ? names.end() : names.find(name);
    if (listed == names.end()) {
        return getaddrinfo(name, nullptr, hints, answers);
    }
    // The delay blocks the calling thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(listed->second.delayMs));
    if (listed->second.address.empty()) {
        return EAI_NONAME;
    }
    addrinfo numeric = hints != nullptr ? *hints : addrinfo{};
    // The flag keeps this call from starting a name lookup: a listed address that is not numeric
    // comes back as an error.
    numeric.ai_flags |= AI_NUMERICHOST;
    return getaddrinfo(listed->second.address.c_str(), nullptr, &numeric, answers);
}

}  // namespace NetFramework
}  // namespace General
