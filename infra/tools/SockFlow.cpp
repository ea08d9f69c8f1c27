/*
 * Decides for a reactor step whether a debug line is written and at which level, then formats it.
 * Each flow function works from an owner id and a descriptor, asks flowLevel, and returns before
 * any formatting when the answer is 0. No state is kept here; the dump switches are read from
 * CDebugControl at the time of the call. Record fields are read during the call too, so where a
 * caller places it decides what the line reports.
 */
#include "infra/tools/SockFlow.h"

#include <cstring>
#include <string>

#include "infra/base/CTime.h"
#include "infra/net/CNetHandler.h"
#include "infra/net/CSock.h"
#include "infra/net/CSockManager.h"
#include "infra/net/NetLog.h"
#include "infra/net/SEvent.h"
#include "infra/tools/CDebugControl.h"

namespace General {
namespace NetFramework {

namespace {

// The lowest flow level at which a step is written when the dump selects it; kNever for steps that
// only the listening and owner-id rules write.
constexpr int kAny = CDebugControl::kLess;
constexpr int kMidOrMore = CDebugControl::kMid;
constexpr int kMore = CDebugControl::kMore;
// flowLevel tests for this value by equality before it compares levels, so such a step stays out
// of the dump whatever the dump level is.
constexpr int kNever = 100;

// A result of 0 means the manager knows the descriptor as a listening one; the status it fills in
// is not used.
bool isListening(CSock* sock) {
    if (sock == nullptr) {
        return false;
    }
    CSockManager::ListenStatusPtr status;
    return CSockManager::instance().findValueByListenFD(sock->GetHandle(), status) == 0;
}

// The level to write a step's line at, or 0 for no line.
int flowLevel(bool listening, int64_t ownerId, int fd, int stepLevel) {
    // The order ranks the rules: a listening socket whose owner id is 7 gets 3, not 2, and neither
    // case looks at the dump switches or the selected descriptors.
    if (listening) {
        return 3;
    }
    if (ownerId > 0) {
        return 2;
    }
    // A step passes when the dump level is at least its own, so raising the dump level adds steps
    // and takes none away.
    if (!CDebugControl::SockOn() || stepLevel == kNever || CDebugControl::SockLevel() < stepLevel) {
        return 0;
    }
    if (!CDebugControl::SockFdSelected(fd)) {
        return 0;
    }
    return CDebugControl::DebugLineLevel();
}

std::string nameOf(CNetHandler* handler) {
    return handler ? handler->ClassName() : std::string("NULL");
}

// The 0 for a null handler fails the owner rule, which needs an id above zero, so the line then
// depends on the listening rule and the dump.
int64_t idOf(CNetHandler* handler) {
    return handler ? handler->GetObjectId() : 0;
}

int fdOf(CSock* sock) {
    return sock ? sock->GetHandle() : -1;
}

unsigned long long nowMicroseconds() {
    return static_cast<unsigned long long>(Infra::CTime::getCurrentMicroSecond());
}

}  // namespace

// isListening runs as an argument, so for a non-null socket the manager is searched on each call,
// even with the dump off. The same holds for flowUnregister and flowRemove.
void flowRegister(CNetHandler* handler, CSock* sock, int mask, int timeout) {
    int level = flowLevel(isListening(sock), idOf(handler), fdOf(sock), kMidOrMore);
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::RegisterSock obj:%p, obj_id:%ld, obj_type:%s, socket:%d, mask:%d, "
            "time_out:%d\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(),
            fdOf(sock), mask, timeout);
}

void flowUnregister(CNetHandler* handler, CSock* sock, int mask) {
    int level = flowLevel(isListening(sock), idOf(handler), fdOf(sock), kMidOrMore);
    if (level == 0) {
        return;
    }
    NET_LOG(
        level,
        "<NetFrameWork Debug>CNetSock::UnregisterSock obj:%p, obj_id:%ld, obj_type:%s, socket:%d, mask:%d.\n",
        static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(), fdOf(sock),
        mask);
}

void flowRemove(CNetHandler* handler, CSock* sock) {
    int level = flowLevel(isListening(sock), idOf(handler), fdOf(sock), kAny);
    if (level == 0) {
        return;
    }
    NET_LOG(level, "<NetFrameWork Debug>CNetSock::RemoveSock obj:%p, obj_id:%ld, obj_type:%s, socket:%d.\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(),
            fdOf(sock));
}

// With kNever and no listening check, the line appears only for a handler whose id is above zero,
// at level 2. The "&1" in the text tells it from the "&2" of flowRemoveDeferred.
void flowRemoveIdle(CNetHandler* handler, int fd) {
    int level = flowLevel(false, idOf(handler), fd, kNever);
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::RemoveSock &1 obj:%p, obj_id:%ld, obj_type:%s, socket:%d.\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(), fd);
}

void flowRemoveDeferred(CNetHandler* handler, int fd) {
    int level = flowLevel(false, idOf(handler), fd, kNever);
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::RemoveSock &2 obj:%p, obj_id:%ld, obj_type:%s, socket:%d.\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(), fd);
}

void flowNewEvent(CNetHandler* handler, int fd, int mask, int timeoutMs) {
    int level = flowLevel(false, idOf(handler), fd, kMidOrMore);
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::register_new_event obj:%p, obj_id:%ld, obj_type:%s, socket:%d, "
            "mask:%u, time_out:%d\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(), fd,
            static_cast<unsigned>(mask), timeoutMs);
}

// The record must not be null. Its set time and ready bits are read here, so calling this before
// or after a change to the record gives different figures.
void flowExistEvent(CNetHandler* handler, SEvent* record, int mask, int timeoutMs) {
    int fd = static_cast<int>(record->key);
    int level = flowLevel(false, idOf(handler), fd, kAny);
    if (level == 0) {
        return;
    }
    NET_LOG(level,
            "<NetFrameWork Debug>CNetSock::modify_exist_event obj:%p, obj_id:%ld, obj_type:%s, socket:%d, "
            "mask:%u, time_out:%d, m_set_time:%d, m_revents:%d.\n",
            static_cast<void*>(handler), static_cast<long>(idOf(handler)), nameOf(handler).c_str(), fd,
            static_cast<unsigned>(mask), timeoutMs, record->setTime(), static_cast<int>(record->revents()));
}

// Works from the record alone, which gives the owner's id, so the line has no object pointer or
// class name.
void flowResetTimer(SEvent* record, int timeoutMs) {
    int level = flowLevel(false, record->obj_id, static_cast<int>(record->key), kMore);
    if (level == 0) {
        return;
    }
    NET_LOG(level, "<NetFrameWork Debug>CNetSock::reset_timer obj_id:%lld, timt_out:%d, socket:%lld.\n",
            static_cast<long long>(record->obj_id), timeoutMs, static_cast<long long>(record->key));
}

void flowRemoveSock(SEvent* record) {
    int level = flowLevel(false, record->obj_id, static_cast<int>(record->key), kNever);
    if (level == 0) {
        return;
    }
    NET_LOG(level, "<NetFrameWork Debug>Enter CNetSock::remove_sock obj_id:%lld, socket:%lld.\n",
            static_cast<long long>(record->obj_id), static_cast<long long>(record->key));
}

// The line shows the revents parameter, not record->revents(). The record must still exist at this
// point, as its id, key, mask and set time are read.
void flowEventEnd(SEvent* record, uint16_t revents, int64_t result) {
    int level = flowLevel(false, record->obj_id, static_cast<int>(record->key), kNever);
    if (level == 0) {
        return;
    }
    // 0x300 covers 0x100 and 0x200, the two timeout bits named in EventFormat.cpp: revents 0x101
    // picks the handle_timeout text, 0x001 the handle_net one. Both texts take the same arguments
    // in the same order, so they must change together.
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

// There is no handler to ask, so the caller gives the owner id. fd helps to select the line but is
// not printed.
void flowNotFound(const char* step, int64_t ownerId, int fd) {
    int level = flowLevel(false, ownerId, fd, kMidOrMore);
    if (level == 0) {
        return;
    }
    // Any other step text gets the handle_net line. step must not be null, because strcmp reads
    // it.
    if (std::strcmp(step, "handle_timeout") == 0) {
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

void flowHandle(const char* step, CNetHandler* handler, int fd, uint16_t revents) {
    int level = flowLevel(false, idOf(handler), fd, kMidOrMore);
    if (level == 0) {
        return;
    }
    const char* format =
        std::strcmp(step, "handle_timeout") == 0
            ? "<NetFrameWork Debug>CNetSock::handle_timeout obj:%p, obj_id:%lld, obj_type:%s "
              "handle sock timeout begin at %llu us, fd:%lld, revents:%d.\n"
            : "<NetFrameWork Debug>CNetSock::handle_net obj:%p, obj_id:%lld, obj_type:%s "
              "handle sock event begin at %llu us, fd:%lld, revents:%d.\n";
    // The clock is read here, after the level test, so a step that writes no line does not pay for
    // it.
    NET_LOG(level, format, static_cast<void*>(handler), static_cast<long long>(idOf(handler)),
            nameOf(handler).c_str(), nowMicroseconds(), static_cast<long long>(fd),
            static_cast<int>(revents));
}

// step goes into the text as it is, unlike in flowHandle, where it picks one of two formats.
void flowSockTimer(const char* step, SEvent* record) {
    int level = flowLevel(false, record->obj_id, static_cast<int>(record->key), kMore);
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

}  // namespace NetFramework
}  // namespace General
