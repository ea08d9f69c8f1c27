/*
 * Listens on one port and turns accepted connections into streams for the session manager. open
 * binds the acceptor and registers it, handle_input takes the waiting connections, and close stops
 * accepting under the same mutex before it shuts the sessions. Closing is final, since the manager
 * is given up and handle_close deletes the object.
 */
#include "webservice/CHttpSvr.h"

#include "framework/SharedPtr.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockAddrStorage.h"
#include "webservice/CHttpQvSvrManager.h"
#include "webservice/CHttpStream.h"

namespace HttpServer {
namespace {

constexpr int kAcceptsPerEvent = 16;

}  // namespace

CHttpSvr::CHttpSvr() : manager_(new CHttpQvSvrManager(GetID())) {}

CHttpSvr::~CHttpSvr() = default;

int CHttpSvr::open(const char* ip, int port, bool tls) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) {
        return port;
    }
    if (tls) {
        return 0;  // no caller gives the certificate folder a TLS listener needs
    }
    if (!acceptor_) {
        acceptor_ = std::make_unique<General::NetFramework::CSockAcceptor>();
    }
    tls_ = tls;
    General::NetFramework::CSockAddrStorage address(ip == nullptr ? "" : ip, port);
    if (!address.IsValid()) {
        return 0;
    }
    if (acceptor_->Open(&address) != 0) {
        return 0;
    }
    // Port 0 lets the system pick a free port, so the real one is read back for the manager and
    // the caller; 0 as a result means failure.
    if (port == 0) {
        General::NetFramework::CSockAddrIPv4 local;
        if (acceptor_->GetLocalAddr(&local) != 0) {
            return 0;
        }
        port = local.GetPort();
    }
    if (port == 0 || manager_ == nullptr) {
        return 0;
    }
    manager_->setServicePort(port);
    open_ = true;
    if (RegisterSock(acceptor_.get(), 1, 0) != 0) {
        open_ = false;
        return 0;
    }
    return port;
}

int CHttpSvr::handle_input(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!acceptor_ || manager_ == nullptr) {
        return -1;
    }
    // Connections that came together are taken in one event, a bounded number, so that a flood
    // of them cannot hold the pool thread.
    for (int accepted = 0; accepted < kAcceptsPerEvent; ++accepted) {
        IHttpSteam* stream = CreateServerStream(tls_);
        if (stream == nullptr) {
            return -1;
        }
        // The raw pointer is owned here until the shared pointer takes it, so a failed accept
        // deletes it. With three connections waiting, the fourth try fails and 0 is returned; with
        // none, -1.
        if (acceptor_->Accept(stream->getSock()) != 0) {
            delete stream;
            return accepted > 0 ? 0 : -1;
        }
        manager_->addStream(Foundation::CSharedPtr<IHttpSteam>(stream));
    }
    return 0;
}

bool CHttpSvr::close() {
    CHttpQvSvrManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
        // Taken and cleared in one locked step: a later handle_input finds no manager and accepts
        // nothing, and a second close does not close the sessions again.
        manager = manager_;
        manager_ = nullptr;
        if (acceptor_) {
            RemoveSock(acceptor_.get());
            acceptor_->Close();
        }
    }
    // Outside the lock: closing sessions unbinds plugins, which may take a while.
    if (manager != nullptr) {
        manager->closeAll();
        manager->Close();
    }
    // The handler's own Close, not this method. handle_close may delete the object from here on,
    // so no member is used afterwards.
    Close();
    return true;
}

bool CHttpSvr::setRootPath(const char* folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (manager_ != nullptr) {
        manager_->setRootPath(folder == nullptr ? "" : folder);
    }
    return true;
}

int CHttpSvr::handle_close(General::NetFramework::CNetHandler* handler) {
    delete this;
    return 0;
}

}  // namespace HttpServer
