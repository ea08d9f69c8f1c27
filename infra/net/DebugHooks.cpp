/*
 * Writes the debug lines that trace a socket event from registration to removal, and holds the
 * small entry points of the debug console. Each flow function first works out a level from the
 * listening state and the owner's id, and returns without a line when that is 0. Functions given a
 * CSock can recognise a listening socket; those given a descriptor or a record go by the id alone.
 * The functions only report and leave the handlers, sockets and records as they are.
 */
#include "infra/net/DebugHooks.h"

#include <atomic>
#include <string>

#include "infra/base/LastError.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CSock.h"
#include "infra/net/CSockManager.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"

namespace General {
namespace NetFramework {

namespace {

// Only stored and handed out here: the flow functions below do not test it, so a caller that wants
// it to count must ask threadPoolSwitch itself.
std::atomic<int> g_threadPoolSwitch{0};
constexpr int kErrorNoFactory = 0x10030000;

// Only the outcome of the lookup matters, where 0 means found; the status it fills in is dropped.
// A null socket counts as not listening.
bool isListening(CSock* sock) {
    if (sock == nullptr) {
        return false;
    }
    CSockManager::ListenStatusPtr status;
    return CSockManager::instance().findValueByListenFD(sock->GetHandle(), status) == 0;
}

// Level of a flow line: 3 for listening sockets where the step names them, 2 for an owner id above
// zero (no real handler has one), otherwise none (the flow dump is off without the console).
int flowLevel(bool listening, int64_t ownerId) {
    // Listening wins over the id: a listening socket gives 3 with any owner, while another socket
    // gives 2 for the owner id 7 and 0 for the ids 0 and -7.
    if (listening) {
        return 3;
    }
    if (ownerId > 0) {
        return 2;
    }
    return 0;
}

// A missing handler still gets a name, because a listening socket is logged even without one.
std::string nameOf(CNetHandler* handler) {
    return handler ? handler->ClassName() : std::string("NULL");
}

// The 0 for a missing handler also keeps flowLevel at 0 unless the socket is listening.
int64_t idOf(CNetHandler* handler) {
    return handler ? handler->GetObjectId() : 0;
}

}  // namespace

int DebugHooks::threadPoolSwitch() {
    // Relaxed order is enough for a lone flag: a reader may see a change slightly late, and must
    // not take it as a sign that other data is ready.
    return g_threadPoolSwitch.load(std::memory_order_relaxed);
}

void DebugHooks::setThreadPoolSwitch(int value) {
    g_threadPoolSwitch = value;
}

// The handler and the socket may both be null. The listening lookup runs on every call, even when
// no line comes out; a null socket is shown as -1.
void flowRegister(CNetHandler* handler, CSock* sock, int mask, int timeout) {
    int level = flowLevel(isListening(sock), idOf(handler));
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::RegisterSock obj:%p, obj_id:%ld, obj_type:%s, socket:%d, mask:%d, "
            "time_out:%d\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(),
            sock ? sock->GetHandle() : -1, mask, timeout);
}

void flowUnregister(CNetHandler* handler, CSock* sock, int mask) {
    int level = flowLevel(isListening(sock), idOf(handler));
    if (level == 0) {
        return;
    }
    NET_LOG(
        level,
        "<NetFrameWork Debug>CNetSock::UnregisterSock obj:%p, obj_id:%ld, obj_type:%s, socket:%d, mask:%d.\n",
        static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(),
        sock ? sock->GetHandle() : -1, mask);
}

// The socket is asked for its handle here, so the call must come while the CSock still exists.
void flowRemove(CNetHandler* handler, CSock* sock) {
    int level = flowLevel(isListening(sock), idOf(handler));
    if (level == 0) {
        return;
    }
    NET_LOG(level, "<NetFrameWork Debug>CNetSock::RemoveSock obj:%p, obj_id:%ld, obj_type:%s, socket:%d.\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(),
            sock ? sock->GetHandle() : -1);
}

// Takes the bare descriptor, so there is no listening lookup and only an owner id above 0 brings a
// line. The tag &1 in the text tells this path from the &2 of flowRemoveDeferred.
void flowRemoveIdle(CNetHandler* handler, int fd) {
    int level = flowLevel(false, idOf(handler));
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::RemoveSock &1 obj:%p, obj_id:%ld, obj_type:%s, socket:%d.\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(), fd);
}

void flowRemoveDeferred(CNetHandler* handler, int fd) {
    int level = flowLevel(false, idOf(handler));
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::RemoveSock &2 obj:%p, obj_id:%ld, obj_type:%s, socket:%d.\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(), fd);
}

void flowNewEvent(CNetHandler* handler, int fd, int mask, int timeoutMs) {
    int level = flowLevel(false, idOf(handler));
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::register_new_event obj:%p, obj_id:%ld, obj_type:%s, socket:%d, "
            "mask:%u, "
            "time_out:%d\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(), fd,
            static_cast<unsigned>(mask), timeoutMs);
}

// The level, id and name come from the handler, but the socket number is the record's key. The
// record's set time and events are read at the moment of the call, so its place in the sequence
// decides which values appear.
void flowExistEvent(CNetHandler* handler, SEvent* record, int mask, int timeoutMs) {
    int level = flowLevel(false, idOf(handler));
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::modify_exist_event obj:%p, obj_id:%ld, obj_type:%s, socket:%d, "
            "mask:%u, "
            "time_out:%d, m_set_time:%d, m_revents:%d.\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(),
            static_cast<int>(record->key), static_cast<unsigned>(mask), timeoutMs, record->setTime(),
            static_cast<int>(record->revents()));
}

// Works from the record alone, whose obj_id stands in for the handler. The record is read before
// the level is known, so it must not be null even when nothing is logged.
void flowResetTimer(SEvent* record, int timeoutMs) {
    int level = flowLevel(false, record->obj_id);
    if (level == 0) {
        return;
    }
    NET_LOG(level, "<NetFrameWork Debug>CNetSock::reset_timer obj_id:%lld, timt_out:%d, socket:%lld.\n",
            static_cast<long long>(record->obj_id), timeoutMs, static_cast<long long>(record->key));
}

void flowRemoveSock(SEvent* record) {
    int level = flowLevel(false, record->obj_id);
    if (level == 0) {
        return;
    }
    NET_LOG(level, "<NetFrameWork Debug>Enter CNetSock::remove_sock obj_id:%lld, socket:%lld.\n",
            static_cast<long long>(record->obj_id), static_cast<long long>(record->key));
}

// The revents come from the caller and not from the record, while the mask and set time are read
// from the record now. The caller must therefore still own the record after the handler has run.
void flowEventEnd(SEvent* record, uint16_t revents, int64_t result) {
    int level = flowLevel(false, record->obj_id);
    if (level == 0) {
        return;
    }
    // Either bit of 0x300 selects the timeout text: 0x100 and 0x200 both do, while 0x001 gives the
    // handle_net text. The two formats share one argument list, so a change to the fields of one
    // must be made in the other as well.
    const char* format =
        (revents & 0x300) != 0
            ? "<NetFrameWork Debug>CNetSock::handle_netevent handle_timeout end obj_id:%lld socket:%lld, "
              "m_revents:%d, m_event_mask:%d ret:%lld, m_set_time:%d.\n"
            : "<NetFrameWork Debug>Enter CNetSock::handle_netevent handle_net end obj_id:%lld socket:%lld, "
              "m_revents:%d, m_event_mask:%d ret:%lld, m_set_time:%d.\n";
    NET_LOG(level, format, static_cast<long long>(record->obj_id), static_cast<long long>(record->key),
            static_cast<int>(revents), static_cast<int>(record->eventMask()), static_cast<long long>(result),
            record->setTime());
}

// No handler was found, so the id is all there is to log. The step must not be null, and only the
// exact text handle_timeout selects the first line; anything else is reported as handle_net.
void flowNotFound(const char* step, int64_t ownerId) {
    int level = flowLevel(false, ownerId);
    if (level == 0) {
        return;
    }
    if (std::string(step) == "handle_timeout") {
        NET_LOG(
            level,
            "<NetFrameWork Debug>CNetSock::handle_timeout obj_id:%lld, handle sock timeout: not found obj.\n",
            static_cast<long long>(ownerId));
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::handle_net obj_id:%lld, handle sock net event: not found obj.\n",
            static_cast<long long>(ownerId));
}

// The step goes into the line as it is, so one function serves several handling steps. It is
// followed by the handler's address, id and class name, so the handler must be alive during the
// call.
void flowHandle(const char* step, CNetHandler* handler, int fd, uint16_t revents) {
    int level = flowLevel(false, idOf(handler));
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::%s obj:%p, obj_id:%lld, obj_type:%s handle sock event begin at "
            "%llu us, "
            "fd:%lld, revents:%d.\n",
            step, static_cast<void*>(handler), static_cast<long long>(idOf(handler)), nameOf(handler).c_str(),
            0ULL, static_cast<long long>(fd), static_cast<int>(revents));
}

// Reads every field from the record, which the caller must hold for the whole call. The timer's
// container is printed as an address only and is not followed.
void flowSockTimer(const char* step, SEvent* record) {
    int level = flowLevel(false, record->obj_id);
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CSockTimer::%s SEvent: obj-id:%lld, event_mask:%u, revents:%u, set_time:%d, "
            "time_out:%lld, container:%p\n",
            step, static_cast<long long>(record->obj_id), record->eventMask(),
            static_cast<unsigned>(record->revents()), record->setTime(),
            static_cast<long long>(record->timeOut()), static_cast<void*>(record->timer.container));
}

// Called by the CThreadPool constructor, so the banner appears once for each pool. The version
// field is 7 characters wide, which Unknown fills exactly; a longer text would push the closing
// dash to the right.
void Version() {
    NET_LOG(4,
            "<NetFrameWork "
            "Debug>-------------------------------------------------------------------------------\n");
    NET_LOG(4, "<NetFrameWork Debug>-           NetFrameWork Build:%s, Version:%-7s           -\n", "",
            "Unknown");
    NET_LOG(4,
            "<NetFrameWork "
            "Debug>-------------------------------------------------------------------------------\n");
}

// Returns false on every call, so the daemon thread that asks for the console logs the failure in
// its first five rounds and then stops asking.
bool InitConsoleDebug() {
    // No component of this system provides the console, so the factory has none to give.
    Infra::setLastError(kErrorNoFactory);
    NET_LOG(3, "Get IConsole component failed. 0x%X\n", static_cast<unsigned>(Infra::getLastError()));
    return false;
}

void DaemonPrintf(const char* format, ...) {
    // The daemon's text connection is not part of this system: there is no sink to write to.
    (void)format;
}

// Walks a copy of the map, so the map's mutex is not held while the lines are written. The daemon
// calls this when no worker makes progress; a thread shown with the id 0 has no handler entered or
// one whose own id is 0.
void CDebugControl::DumpThreadModALL() {
    for (const auto& [thread, objectId] : CThreadPool::ThreadModules()) {
        NET_LOG(4, "<NetFrameWork Debug>---- thread[%lu], obj_id[%lld]\n", static_cast<unsigned long>(thread),
                static_cast<long long>(objectId));
    }
}

}  // namespace NetFramework
}  // namespace General
