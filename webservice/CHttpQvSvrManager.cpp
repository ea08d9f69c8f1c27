#include "webservice/CHttpQvSvrManager.h"

#include <algorithm>
#include <climits>

#include "infra/base/CTime.h"
#include "webservice/CHttpQvSession.h"
#include "webservice/CServiceConfig.h"
#include "webservice/HttpRequestHead.h"

namespace HttpServer {
namespace {

int64_t NowMs() {
    return static_cast<int64_t>(General::Infra::CTime::getCurrentMilliSecond());
}

}  // namespace

CHttpQvSvrManager::CHttpQvSvrManager(int serverId) : serverId_(serverId) {}

void CHttpQvSvrManager::setRootPath(const std::string& folder) {
    std::lock_guard<std::mutex> lock(rootMutex_);
    rootFolder_ = folder;
}

size_t CHttpQvSvrManager::sessionCount() {
    std::lock_guard<std::mutex> lock(listMutex_);
    return sessions_.size();
}

size_t CHttpQvSvrManager::pendingCount() {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    return pending_.size();
}

int CHttpQvSvrManager::addStream(Foundation::CSharedPtr<IHttpSteam> stream) {
    if (!stream || closing_.load()) {
        return -1;
    }
    // The WebSocket session slots are counted at the handshake, which is answered 503 when none is
    // left: pictures and the screen picture are served however many pages are open.
    const CServiceConfig& config = ServiceConfig();
    const size_t pendingLimit = std::max<size_t>(config.pendingConnectionLimit, 1);
    const int64_t timeoutMs = config.requestHeadTimeoutMs;
    std::lock_guard<std::mutex> lock(pendingMutex_);
    if (closing_.load()) {
        return -1;
    }
    // The oldest pending connection makes room: a page that connects sends its handshake at once,
    // so a flood of silent connections cannot keep it out.
    while (pending_.size() >= pendingLimit) {
        dropPendingLocked(pending_.begin());
    }
    const int fd = stream->getHandle();
    auto entry =
        pending_.insert(pending_.end(), PendingConnection{stream, std::string(), NowMs() + timeoutMs});
    pendingByFd_[fd] = entry;
    const int64_t timeoutUs = timeoutMs * 1000;
    if (RegisterSock(stream->getSock(), 1, static_cast<int>(std::min<int64_t>(timeoutUs, INT_MAX))) != 0) {
        pendingByFd_.erase(fd);
        pending_.erase(entry);
        return -1;
    }
    return 0;
}

void CHttpQvSvrManager::dropPendingLocked(PendingList::iterator connection) {
    RemoveSock(connection->stream->getSock());
    pendingByFd_.erase(connection->stream->getHandle());
    pending_.erase(connection);
}

bool CHttpQvSvrManager::readPending(PendingConnection& connection, size_t maxHeadBytes) {
    char chunk[4096];
    while (connection.received.size() < maxHeadBytes) {
        const size_t room = std::min(sizeof(chunk), maxHeadBytes - connection.received.size());
        const int got = connection.stream->recv(chunk, static_cast<int>(room));
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        connection.received.append(chunk, static_cast<size_t>(got));
        // Blank lines before the request belong to no request: they neither fill the buffer nor
        // count as a head.
        connection.received.erase(0, LeadingBlankLines(connection.received));
        if (headArrived(connection.received, maxHeadBytes)) {
            break;
        }
    }
    return true;
}

bool CHttpQvSvrManager::headArrived(const std::string& received, size_t maxHeadBytes) {
    // A head too large, or one with a lone carriage return, has arrived too: the session refuses it
    // with its status.
    return received.size() >= maxHeadBytes ||
           FindRequestHeadEnd(received).status != RequestHeadEnd::Status::Incomplete;
}

int CHttpQvSvrManager::handle_input(int fd) {
    const CServiceConfig& config = ServiceConfig();
    const size_t maxHeadBytes = std::max<size_t>(config.maxRequestHeadBytes, 1);
    // The socket is read outside the pending lock, which every accept and every first request of
    // the server takes: only this event reads the connection (the reactor reports a socket to one
    // thread at a time), and one that is dropped meanwhile is found gone afterwards.
    PendingConnection reading;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        auto found = pendingByFd_.find(fd);
        if (found == pendingByFd_.end()) {
            return -1;
        }
        reading.stream = found->second->stream;
        reading.received = std::move(found->second->received);
        reading.deadlineMs = found->second->deadlineMs;
    }
    const bool open = readPending(reading, maxHeadBytes);
    const bool whole = open && headArrived(reading.received, maxHeadBytes);
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        auto found = pendingByFd_.find(fd);
        if (found == pendingByFd_.end() || found->second->stream.get() != reading.stream.get()) {
            return 0;  // dropped meanwhile, its socket removed with it
        }
        if (!open) {
            dropPendingLocked(found->second);
            return 0;
        }
        if (!whole) {
            // The time limit counts from the accept, not from the last byte: the reactor's input
            // timer is set to what is left of it, so a head that trickles in cannot renew it.
            const int64_t leftMs = reading.deadlineMs - NowMs();
            if (leftMs <= 0) {
                dropPendingLocked(found->second);
                return 0;
            }
            found->second->received = std::move(reading.received);
            return static_cast<int>(std::clamp<int64_t>(leftMs * 1000, 1000, INT_MAX));
        }
        pending_.erase(found->second);
        pendingByFd_.erase(found);
    }
    // Outside the pending lock: the socket leaves the manager for the session, which answers the
    // first request at once; the first requests of other connections must not wait behind it.
    RemoveSock(reading.stream->getSock());
    makeSession(reading.stream, std::move(reading.received));
    return 0;
}

int CHttpQvSvrManager::makeSession(Foundation::CSharedPtr<IHttpSteam> stream, std::string firstBytes) {
    std::string root;
    {
        std::lock_guard<std::mutex> lock(rootMutex_);
        root = rootFolder_;
    }
    auto* session = new CHttpQvSession(GetID(), root, servicePort_.load(), slots_);
    session->AddRef();
    bool listed = false;
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        // closeAll may have emptied the list while this stream was between the pending map and
        // here; it sets the flag first, so a session that finds it clear is closed by closeAll.
        if (!closing_.load()) {
            sessions_.emplace_back(session->GetID(), session);
            listed = true;
        }
    }
    if (!listed) {
        session->closeSession();
        session->Release();
        return -1;
    }
    // Held while it starts: the events of its socket may close it and drop the list's reference
    // before start returns (a reply answered at once, then the peer closing).
    session->AddRef();
    const bool started = session->start(stream, std::move(firstBytes)) == 0;
    if (!started) {
        session->closeAndNotify();
    }
    session->Release();
    return started ? 0 : -1;
}

int CHttpQvSvrManager::dropStream(int fd) {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    auto found = pendingByFd_.find(fd);
    if (found != pendingByFd_.end()) {
        dropPendingLocked(found->second);
    }
    return 0;
}

int CHttpQvSvrManager::handle_exception(int fd) {
    return dropStream(fd);
}

int CHttpQvSvrManager::handle_input_timeout(int fd) {
    return dropStream(fd);
}

int CHttpQvSvrManager::handle_message(int senderId, int messageType, int attachment) {
    if (messageType != CHttpQvSession::kMessageSessionClosed) {
        return 0;
    }
    CHttpQvSession* removed = nullptr;
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        for (auto entry = sessions_.begin(); entry != sessions_.end(); ++entry) {
            if (entry->first == attachment) {
                removed = entry->second;
                sessions_.erase(entry);
                break;
            }
        }
    }
    if (removed != nullptr) {
        removed->Release();
    }
    return 0;
}

void CHttpQvSvrManager::closeAll() {
    closing_.store(true);
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        while (!pending_.empty()) {
            dropPendingLocked(pending_.begin());
        }
    }
    for (;;) {
        CHttpQvSession* session = nullptr;
        {
            std::lock_guard<std::mutex> lock(listMutex_);
            if (sessions_.empty()) {
                break;
            }
            session = sessions_.front().second;
            sessions_.pop_front();
        }
        session->closeSession();
        session->Release();
    }
}

int CHttpQvSvrManager::handle_close(General::NetFramework::CNetHandler* handler) {
    delete this;
    return 0;
}

}  // namespace HttpServer
