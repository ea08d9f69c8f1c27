/*
 * Keeps one process-wide list of driver names behind a mutex and gives it out either as strings or
 * packed into a caller's buffer. Every read or change of the list happens under that lock, and
 * reading copies the names, so no reference into the list outlives it. The packed form is built
 * from such a copy.
 */
#include "platform/sheets/OdbcInstaller.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform::sheets {

namespace {

struct DriverList {
    std::mutex lock;
    std::vector<std::string> names{kSpreadsheetDriverName};
};

DriverList& List() {
    static DriverList list;
    return list;
}

}  // namespace

bool OdbcInstaller::GetInstalledDrivers(char* buffer, std::size_t size) {
    std::string packed;
    for (const std::string& name : Drivers()) {
        packed += name;
        packed.push_back('\0');
    }
    // The extra NUL ends the list: the names "A" and "BC" pack to six bytes, "A", NUL, "BC", NUL,
    // NUL. An empty list packs to this one NUL.
    packed.push_back('\0');
    if (buffer == nullptr || packed.size() > size) {
        return false;
    }
    std::memcpy(buffer, packed.data(), packed.size());
    return true;
}

std::vector<std::string> OdbcInstaller::Drivers() {
    DriverList& list = List();
    std::lock_guard<std::mutex> guard(list.lock);
    return list.names;
}

void OdbcInstaller::InstallDriver(const std::string& name) {
    DriverList& list = List();
    std::lock_guard<std::mutex> guard(list.lock);
    // A name is held once at most, which is why RemoveDriver can stop after erasing one entry.
    if (std::find(list.names.begin(), list.names.end(), name) == list.names.end()) {
        list.names.push_back(name);
    }
}

bool OdbcInstaller::RemoveDriver(const std::string& name) {
    DriverList& list = List();
    std::lock_guard<std::mutex> guard(list.lock);
    auto it = std::find(list.names.begin(), list.names.end(), name);
    if (it == list.names.end()) {
        return false;
    }
    list.names.erase(it);
    return true;
}

void OdbcInstaller::ResetForTests() {
    DriverList& list = List();
    std::lock_guard<std::mutex> guard(list.lock);
    list.names = {kSpreadsheetDriverName};
}

}  // namespace platform::sheets
