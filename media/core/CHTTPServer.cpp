#include "media/core/CHTTPServer.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"

namespace Avcore {

CHTTPServer::CHTTPServer(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CHTTPServer::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CHTTPServer::OnImplComLoaded));
    bindings_.Connect("localFuncOPExitSignal",
                      fastdelegate::FastDelegate0<>(this, &CHTTPServer::OnLocalFuncExit));
}

void CHTTPServer::OnInterfaceInstantiation() {
    httpSvrSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpSvrSet>(&context_, "");
    if (httpSvrSet_) {
        httpSvrSet_->getPort.bind(this, &CHTTPServer::getPort);
    }
}

void CHTTPServer::OnImplComLoaded() {
    // Registered once, though the signal may fire again.
    if (methodsRegistered_) {
        return;
    }
    methodsRegistered_ = true;
    // Page method "StartHttpServer": starts the loopback web server that serves saved pictures to the page; its port (the running one's again), or 0. It runs until "StopHttpServer" (a device logout leaves it); "StartRecvFacePic", "StartRecvFacePicEx" and "StartBatchRecvFacePic" start it themselves.
    bindings_.RegisterMethod("StartHttpServer", 0,
                             Foundation::MakeComMethod(this, &CHTTPServer::StartHttpServer));
    // Page method "StopHttpServer": stops the loopback web server; true when it is stopped.
    bindings_.RegisterMethod("StopHttpServer", 0,
                             Foundation::MakeComMethod(this, &CHTTPServer::StopHttpServer));
}

void CHTTPServer::OnLocalFuncExit() {
    StopHttpServer();
}

unsigned int CHTTPServer::StartHttpServer() {
    if (serverPort_ != 0) {
        return serverPort_;
    }
    const int port = !httpSvrSet_ || httpSvrSet_->start.empty() ? 0 : httpSvrSet_->start("127.0.0.1", 0);
    serverPort_ = port > 0 ? static_cast<unsigned int>(port) : 0;
    return serverPort_;
}

bool CHTTPServer::StopHttpServer() {
    if (serverPort_ == 0) {
        return true;
    }
    if (!httpSvrSet_ || httpSvrSet_->stop.empty()) {
        return false;
    }
    const bool stopped = httpSvrSet_->stop(static_cast<int>(serverPort_));
    if (stopped) {
        serverPort_ = 0;
    }
    return stopped;
}

}  // namespace Avcore
