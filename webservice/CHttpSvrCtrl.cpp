/*
 * Connects the component's interface sets to the server control functions and the shared table of
 * served folders. The module's init callback creates the network thread pool; an object binds its
 * methods as slots when the host signals instantiation and clears them in its destructor. Server
 * calls are passed on by port, folder calls go to CServedFolders.
 */
#include "webservice/CHttpSvrCtrl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "framework/ImplObjectLoader.h"
#include "framework/ModuleRegistrar.h"
#include "infra/net/CNetThread.h"
#include "webservice/CServedFolders.h"
#include "webservice/ServerControl.h"

namespace HttpServer {
namespace {

void HttpModuleInit(const ComponentContext*) {
    // The callback returns nothing, so a failure is not reported; whatever was made of the pool is
    // destroyed.
    if (General::NetFramework::CNetThread::CreateThreadPool(4, false) != 0) {
        General::NetFramework::CNetThread::DestroyThreadPool();
    }
}

void HttpModuleClear(const ComponentContext*) {
    General::NetFramework::CNetThread::DestroyThreadPool();
}

}  // namespace

CHttpSvrCtrl::CHttpSvrCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    // Binding waits for this signal; until it fires both set pointers are empty and no slot leads
    // here.
    Foundation::ConnectHostSignal(&context_, "InterfaceInstantiationSignal",
                                  fastdelegate::MakeDelegate(this, &CHttpSvrCtrl::OnInterfaceInstantiation));
}

CHttpSvrCtrl::~CHttpSvrCtrl() {
    // The set outlives this object in the host's registry: leave no slot pointing at it.
    if (set_) {
        set_->start.clear();
        set_->stop.clear();
        set_->setRootPath.clear();
    }
    if (folders_) {
        folders_->ServeFolder.clear();
        folders_->WithdrawFolder.clear();
    }
}

void CHttpSvrCtrl::OnInterfaceInstantiation() {
    // The two sets are looked up apart, so a host without the folder set still gets the server
    // slots.
    folders_ = Foundation::QueryInterfaceSetOf<Partsdeck::IServedFolderSet>(&context_, "");
    if (folders_) {
        folders_->ServeFolder = fastdelegate::MakeDelegate(this, &CHttpSvrCtrl::ServeFolder);
        folders_->WithdrawFolder = fastdelegate::MakeDelegate(this, &CHttpSvrCtrl::WithdrawFolder);
    }
    set_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpSvrSet>(&context_, "");
    if (!set_) {
        return;
    }
    set_->start = fastdelegate::MakeDelegate(this, &CHttpSvrCtrl::start);
    set_->stop = fastdelegate::MakeDelegate(this, &CHttpSvrCtrl::stop);
    set_->setRootPath = fastdelegate::MakeDelegate(this, &CHttpSvrCtrl::setRootPath);
}

int CHttpSvrCtrl::start(const char* ip, int port) {
    return StartServerOnPort(ip, port, false);
}

bool CHttpSvrCtrl::stop(int port) {
    return StopServerOnPort(port);
}

int CHttpSvrCtrl::setRootPath(int port, const char* folder) {
    return SetServerRootPath(port, folder);
}

bool CHttpSvrCtrl::ServeFolder(const char* folder, const char* names) {
    if (folder == nullptr || *folder == '\0') {
        return false;
    }
    std::vector<std::string> bareNames;
    const std::string list = names == nullptr ? "" : names;
    for (size_t start = 0; start < list.size();) {
        // After the last separator find gives npos, which min turns into the list's size.
        // "a.js||b.js" yields a.js, skips the empty piece at 5 and yields b.js; start then becomes
        // 11, past the size 10, and the loop ends.
        const size_t end = std::min(list.find('|', start), list.size());
        if (end > start) {
            bareNames.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    CServedFolders::Instance().Serve(folder, std::move(bareNames));
    return true;
}

bool CHttpSvrCtrl::WithdrawFolder(const char* folder) {
    // Null is ignored and still answers true, unlike ServeFolder, which refuses null and empty
    // folders.
    if (folder != nullptr) {
        CServedFolders::Instance().Withdraw(folder);
    }
    return true;
}

}  // namespace HttpServer

FOUNDATION_REGISTER_IMPL_OBJECT(HttpServer::CHttpSvrCtrl);
// The initializer runs as the library loads; the clear callback is added only if adding the init
// callback returned true.
[[maybe_unused]] static const bool kHttpModuleHooks =
    ModuleRegistrar::Instance().AddInitCallback(&HttpServer::HttpModuleInit) &&
    ModuleRegistrar::Instance().AddClearCallback(&HttpServer::HttpModuleClear);
