/*
 * Keeps a first-in, first-out queue of error codes per function name, filled by Add and drained
 * one code per Take, under one mutex.
 */
#include "sdkshelf/wirelink/FaultTable.h"

namespace Wirelink {

void FaultTable::Add(const std::string& function, int errorCode) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[function].push_back(errorCode);
}

bool FaultTable::Take(const std::string& function, int& errorCode) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = faults_.find(function);
    if (found == faults_.end() || found->second.empty()) {
        return false;
    }
    // With 0 and 7 queued, the first Take returns false and the second gives 7.
    errorCode = found->second.front();
    found->second.pop_front();
    return errorCode != 0;  // a queued 0 lets that call through
}

void FaultTable::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

}  // namespace Wirelink
