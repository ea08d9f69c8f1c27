/*
 * Builds one record per network adapter from the entries of getifaddrs, which reports each address
 * of an interface separately. Entries are joined by interface name: link-layer ones give the
 * hardware address and type, IPv4 ones the address. A list set for tests replaces the system's
 * answer entirely, and a mutex guards it.
 */
#include "platform/process/Adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <mutex>

namespace platform {

namespace {

std::mutex gTestMutex;
// An empty list that is set still counts and means no adapters; only nullopt asks the system.
std::optional<std::vector<AdapterInfo>> gTestList;

// The reference is good only until the next call, which may grow the vector and move its elements.
AdapterInfo& adapterNamed(std::vector<AdapterInfo>& adapters, const std::string& name) {
    for (AdapterInfo& adapter : adapters) {
        if (adapter.name == name) {
            return adapter;
        }
    }
    AdapterInfo adapter;
    adapter.name = name;
    adapter.description = name;
    adapters.push_back(adapter);
    return adapters.back();
}

void notePacket(AdapterInfo& adapter, const ifaddrs& entry) {
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
    adapter.hardwareAddress.assign(link->sll_addr, link->sll_addr + link->sll_halen);
    if ((entry.ifa_flags & IFF_LOOPBACK) != 0 || link->sll_hatype == ARPHRD_LOOPBACK) {
        adapter.type = Adapters::kLoopback;
        adapter.description = "Loopback " + adapter.name;
    } else if (link->sll_hatype == ARPHRD_ETHER) {
        adapter.type = Adapters::kEthernet;
    }
}

void noteAddress(AdapterInfo& adapter, const ifaddrs& entry) {
    // Later IPv4 addresses of the same adapter are ignored.
    if (!adapter.ipAddress.empty()) {
        return;
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry.ifa_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr) {
        adapter.ipAddress = text;
    }
}

}  // namespace

std::vector<AdapterInfo> Adapters::list() {
    {
        // The inner block releases the lock before the system is queried.
        std::lock_guard<std::mutex> lock(gTestMutex);
        if (gTestList) {
            return *gTestList;
        }
    }
    std::vector<AdapterInfo> adapters;
    ifaddrs* entries = nullptr;
    if (::getifaddrs(&entries) != 0) {
        return adapters;
    }
    for (const ifaddrs* entry = entries; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may give entries without an address.
        if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr) {
            continue;
        }
        const int family = entry->ifa_addr->sa_family;
        if (family == AF_PACKET) {
            notePacket(adapterNamed(adapters, entry->ifa_name), *entry);
        } else if (family == AF_INET) {
            noteAddress(adapterNamed(adapters, entry->ifa_name), *entry);
        }
    }
    ::freeifaddrs(entries);
    // Filled in only now, because noteAddress takes a non-empty text as an address already found.
    for (AdapterInfo& adapter : adapters) {
        if (adapter.ipAddress.empty()) {
            adapter.ipAddress = "0.0.0.0";
        }
    }
    return adapters;
}

void Adapters::setListForTesting(std::optional<std::vector<AdapterInfo>> adapters) {
    std::lock_guard<std::mutex> lock(gTestMutex);
    gTestList = std::move(adapters);
}

}  // namespace platform
