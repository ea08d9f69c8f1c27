/*
 * Keeps the table of play ports and the groups that join them, with a call log, injected faults
 * and a last error for each thread. Ports enter the table through AllocatePort, or on first use
 * for the fixed ones, and Port hands them out as shared pointers. Groups hold port numbers only,
 * so GroupPorts looks the ports up again in the table. One mutex covers ports, groups and
 * settings, and ports are stopped after it is let go.
 */
#include "sdkshelf/reelcast/Library.h"

#include "platform/ImageState.h"
#include "platform/StaticTls.h"

namespace Reelcast {

namespace {
// Each thread has its own value, so it is read and written without the mutex, and one thread's
// failure does not show in another.
PP_THREAD_LOCAL int lastError = ReelcastApi::kErrorNone;
}  // namespace

Library& Library::Instance() {
    static platform::ImageState<Library> owner;
    return *owner.state;
}

// True means a fault was waiting for this function and its code is now the last error. Otherwise
// the error is cleared, so a code found later does not come from an earlier call. The log entry
// comes first, so faulted calls are logged too.
bool Library::BeginCall(const std::string& function, const std::string& arguments) {
    log_.Add(function + "(" + arguments + ")");
    int code = 0;
    if (faults_.Take(function, code)) {
        SetLastError(code);
        return true;
    }
    SetLastError(ReelcastApi::kErrorNone);
    return false;
}

void Library::SetLastError(int code) {
    lastError = code;
}

int Library::LastError() {
    return lastError;
}

bool Library::IsFixedPort(int port) {
    return port == ReelcastApi::kTalkbackPort || port == ReelcastApi::kWatermarkPort;
}

// Gives the lowest free number that is not fixed: with 1 and 3 in use it gives 2, unless 2 is
// fixed. `*port` is written only on success.
bool Library::AllocatePort(int* port) {
    if (port == nullptr) {
        SetLastError(ReelcastApi::kErrorBadArgument);
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (int number = 1; number <= ReelcastApi::kMaxPort; ++number) {
        if (IsFixedPort(number) || ports_.count(number) != 0) {
            continue;
        }
        auto made = std::make_shared<PlayPort>(number);
        if (holdNewPorts_) {
            made->HoldDecoding(true);
        }
        ports_.emplace(number, std::move(made));
        *port = number;
        return true;
    }
    SetLastError(ReelcastApi::kErrorBadPort);
    return false;
}

bool Library::ReleasePort(int port) {
    std::shared_ptr<PlayPort> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = ports_.find(port);
        if (found == ports_.end()) {
            SetLastError(ReelcastApi::kErrorBadPort);
            return false;
        }
        // Taking the pointer out keeps the port alive past the erase, so it can be stopped once
        // the lock is gone.
        released = std::move(found->second);
        ports_.erase(found);
        for (auto& [id, group] : groups_) {
            group.ports.erase(port);
        }
    }
    released->Stop();
    released->StopRecord();  // a released port writes nothing more
    return true;
}

// A fixed port is made here on first use and from then on counts as in use. For any other number
// not in the table the answer is null, with the last error set.
std::shared_ptr<PlayPort> Library::Port(int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = ports_.find(port);
    if (found != ports_.end()) {
        return found->second;
    }
    if (IsFixedPort(port)) {
        return ports_.emplace(port, std::make_shared<PlayPort>(port)).first->second;
    }
    SetLastError(ReelcastApi::kErrorBadPort);
    return nullptr;
}

int Library::OpenGroup() {
    std::lock_guard<std::mutex> lock(mutex_);
    const int id = nextGroup_++;
    groups_.emplace(id, Group{});
    return id;
}

bool Library::AddToGroup(int group, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = groups_.find(group);
    if (found == groups_.end() || ports_.count(port) == 0) {
        // The group is checked first: when both numbers are unknown, the error is about the group.
        SetLastError(found == groups_.end() ? ReelcastApi::kErrorNoGroup : ReelcastApi::kErrorBadPort);
        return false;
    }
    found->second.ports.insert(port);
    // Base 0 means none yet, so the first port added becomes the base and later ones leave it
    // alone.
    if (found->second.base == 0) {
        found->second.base = port;
    }
    return true;
}

bool Library::RemoveFromGroup(int group, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = groups_.find(group);
    if (found == groups_.end() || found->second.ports.erase(port) == 0) {
        SetLastError(found == groups_.end() ? ReelcastApi::kErrorNoGroup : ReelcastApi::kErrorBadPort);
        return false;
    }
    if (found->second.base == port) {
        // When the base leaves, the first remaining member takes over; an emptied group stays open
        // with base 0.
        found->second.base = found->second.ports.empty() ? 0 : *found->second.ports.begin();
    }
    return true;
}

// Changes only the first group found that holds the port.
bool Library::SetGroupBase(int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, group] : groups_) {
        if (group.ports.count(port) != 0) {
            group.base = port;
            return true;
        }
    }
    SetLastError(ReelcastApi::kErrorNoGroup);
    return false;
}

bool Library::CloseGroup(int group) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the grouping goes; the member ports stay in the table.
    if (groups_.erase(group) == 0) {
        SetLastError(ReelcastApi::kErrorNoGroup);
        return false;
    }
    return true;
}

// Appends to `ports` without clearing it. The shared pointers stay valid after the lock is
// released, even if a port is released meanwhile.
bool Library::GroupPorts(int group, std::vector<std::shared_ptr<PlayPort>>& ports) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = groups_.find(group);
    if (found == groups_.end()) {
        SetLastError(ReelcastApi::kErrorNoGroup);
        return false;
    }
    for (int port : found->second.ports) {
        auto member = ports_.find(port);
        if (member != ports_.end()) {
            ports.push_back(member->second);
        }
    }
    return true;
}

// Both pointers must be valid; zeros in both mean the port is in no group.
void Library::GroupOf(int port, int* group, int* base) {
    std::lock_guard<std::mutex> lock(mutex_);
    *group = 0;
    *base = 0;
    for (const auto& [id, members] : groups_) {
        if (members.ports.count(port) != 0) {
            *group = id;
            *base = members.base;
            return;
        }
    }
}

void Library::SetFileNameEncodeType(int type) {
    std::lock_guard<std::mutex> lock(mutex_);
    fileNameEncodeType_ = type;
}

void Library::Reset() {
    std::map<int, std::shared_ptr<PlayPort>> ports;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ports.swap(ports_);
        groups_.clear();
        // Numbering restarts, so an id from before the reset can come to name a new group.
        nextGroup_ = 1;
        fileNameEncodeType_ = -1;
        holdNewPorts_ = false;
    }
    for (auto& [number, port] : ports) {
        port->Stop();
    }
    // Drops this table's references; a port that a caller still holds lives until that caller lets
    // go.
    ports.clear();
    capture_.Stop();
    log_.Clear();
    faults_.Clear();
}

// Port and group counts are taken under one lock and so belong to the same moment.
ReelcastSim::LibraryState Library::State() {
    std::lock_guard<std::mutex> lock(mutex_);
    ReelcastSim::LibraryState state{};
    state.fileNameEncodeType = fileNameEncodeType_;
    state.portsInUse = static_cast<int32_t>(ports_.size());
    state.groups = static_cast<int32_t>(groups_.size());
    state.audioRecordOpen = capture_.Running();
    state.audioBlocksDelivered = capture_.BlocksDelivered();
    return state;
}

}  // namespace Reelcast
