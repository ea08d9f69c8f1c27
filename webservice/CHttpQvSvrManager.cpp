#include "webservice/CHttpQvSvrManager.h"

#include <algorithm>
#include <climits>

#include "webservice/CHttpQvSession.h"
#include "webservice/CServiceConfig.h"

namespace HttpServer {

CHttpQvSvrManager::CHttpQvSvrManager(int serverId) : serverId_(serverId) {}

void CHttpQvSvrManager::setRootPath(const std::string& folder) {
    std::lock_guard<std::mutex> lock(rootMutex_);
    rootFolder_ = folder;
}

size_t CHttpQvSvrManager::sessionCount() {
    std::lock_guard<std::mutex> lock(listMutex_);
    return sessions_.size();
}

int CHttpQvSvrManager::addStream(Foundation::CSharedPtr<IHttpSteam> stream) {
    if (!stream || closing_.load()) {
        return -1;
    }
    // Sessions count until they close, not until their message reaches the manager: a peer that
    // closed and connected again at once was refused while that message was on its way.
    if (openSessions_->load() >= kSessionLimit) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(pendingMutex_);
    const int fd = stream->getHandle();
    pending_[fd] = stream;
    const int64_t timeoutUs = static_cast<int64_t>(ServiceConfig().requestHeadTimeoutMs) * 1000;
    if (RegisterSock(stream->getSock(), 1, static_cast<int>(std::min<int64_t>(timeoutUs, INT_MAX))) != 0) {
        pending_.erase(fd);
        return -1;
    }
    return 0;
}

int CHttpQvSvrManager::handle_input(int fd) {
    Foundation::CSharedPtr<IHttpSteam> stream;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        auto found = pending_.find(fd);
        if (found == pending_.end()) {
            return -1;
        }
        stream = found->second;
        RemoveSock(stream->getSock());
        pending_.erase(found);
    }
    // Outside the pending lock: the session answers the first request at once, and the first
    // requests of other connections must not wait behind it.
    makeSession(stream);
    return 0;
}

int CHttpQvSvrManager::makeSession(Foundation::CSharedPtr<IHttpSteam> stream) {
    std::string root;
    {
        std::lock_guard<std::mutex> lock(rootMutex_);
        root = rootFolder_;
    }
    openSessions_->fetch_add(1);
    auto* session = new CHttpQvSession(GetID(), root, servicePort_.load(), openSessions_);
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
    const bool started = session->start(stream) == 0;
    if (!started) {
        session->closeAndNotify();
    }
    session->Release();
    return started ? 0 : -1;
}

int CHttpQvSvrManager::dropStream(int fd) {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    auto found = pending_.find(fd);
    if (found != pending_.end()) {
        RemoveSock(found->second->getSock());
        pending_.erase(found);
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
        for (auto& entry : pending_) {
            RemoveSock(entry.second->getSock());
        }
        pending_.clear();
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
