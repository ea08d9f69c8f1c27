#pragma once
// The state of one loaded play library: its ports, play groups, sound capture, call log and the
// failures a test injected.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "sdkshelf/reelcast/AudioCapture.h"
#include "sdkshelf/reelcast/PlayPort.h"
#include "sdkshelf/wirelink/CallLog.h"
#include "sdkshelf/wirelink/FaultTable.h"

namespace Reelcast {

class Library {
  public:
    static Library& Instance();

    // Calls: the log line, then an injected failure (true: fail the call with its code).
    bool BeginCall(const std::string& function, const std::string& arguments);
    static void SetLastError(int code);
    static int LastError();

    // Ports: free ones from 1, never the fixed ports, which exist as soon as they are named.
    bool AllocatePort(int* port);
    bool ReleasePort(int port);
    // The port, or null (and the last error) for a port not in use.
    std::shared_ptr<PlayPort> Port(int port);

    // Groups.
    int OpenGroup();
    bool AddToGroup(int group, int port);
    bool RemoveFromGroup(int group, int port);
    bool SetGroupBase(int port);
    bool CloseGroup(int group);
    // The member ports, or false for an unknown group.
    bool GroupPorts(int group, std::vector<std::shared_ptr<PlayPort>>& ports);
    void GroupOf(int port, int* group, int* base);

    AudioCapture& Capture() { return capture_; }
    void SetFileNameEncodeType(int type);

    // Test control.
    void Reset();
    std::string CallLogText() const { return log_.Text(); }
    void ClearCallLog() { log_.Clear(); }
    void InjectFailure(const std::string& function, int code) { faults_.Add(function, code); }
    // Ports handed out while set start held (no frame is decoded until their hold is released).
    void HoldNewPorts(bool hold) {
        std::lock_guard<std::mutex> lock(mutex_);
        holdNewPorts_ = hold;
    }
    ReelcastSim::LibraryState State();

  private:
    struct Group {
        std::set<int> ports;
        int base = 0;
    };

    static bool IsFixedPort(int port);

    mutable std::mutex mutex_;
    std::map<int, std::shared_ptr<PlayPort>> ports_;
    std::map<int, Group> groups_;
    int nextGroup_ = 1;
    int fileNameEncodeType_ = -1;
    bool holdNewPorts_ = false;
    AudioCapture capture_;
    Wirelink::CallLog log_;
    Wirelink::FaultTable faults_;
};

}  // namespace Reelcast
