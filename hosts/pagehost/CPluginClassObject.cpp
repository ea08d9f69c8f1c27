/*
 * Makes controls on request and lets clients keep the server running, both through the module's
 * lock, which refuses once the server is ending. Without a module, creation and locking succeed
 * uncounted.
 */
#include "hosts/pagehost/CPluginClassObject.h"

#include <new>

#include "hosts/pagehost/CExeModule.h"
#include "hosts/pagehost/CPlugin.h"

namespace Pagehost {

namespace com = platform::com;

com::HRESULT CPluginClassObject::QueryInterface(const com::Guid& iid, void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    *object = nullptr;
    if (iid != com::IID_IUnknown && iid != com::IID_IClassFactory) {
        return com::E_NOINTERFACE;
    }
    *object = static_cast<com::IClassFactory*>(this);
    AddRef();
    return com::S_OK;
}

com::HRESULT CPluginClassObject::CreateInstance(com::IUnknown* outer, const com::Guid& iid, void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return com::CLASS_E_NOAGGREGATION;
    }
    // Held while the control is made: once the server is ending, no control is made in it.
    if (module_ != nullptr && !module_->TryLock()) {
        return com::CO_E_SERVER_STOPPING;
    }
    CPlugin* plugin = new (std::nothrow) CPlugin(module_);
    com::HRESULT result = com::E_OUTOFMEMORY;
    if (plugin != nullptr) {
        // The count starts at 1, a successful lookup makes it 2, and the release below leaves 1
        // for the caller.
        result = plugin->QueryInterface(iid, object);
        // The creation's own reference: a failed lookup ends the control here.
        plugin->Release();
    }
    // Reached after a failed allocation or lookup too, so the lock is always given back. A living
    // control has counted itself with the module by now.
    if (module_ != nullptr) {
        module_->Unlock();
    }
    return result;
}

com::HRESULT CPluginClassObject::LockServer(bool lock) {
    if (module_ == nullptr) {
        return com::S_OK;
    }
    // A refused lock takes nothing, so only a successful one may be paired with an unlock.
    if (lock) {
        if (!module_->TryLock()) {
            return com::CO_E_SERVER_STOPPING;
        }
    } else {
        module_->Unlock();
    }
    return com::S_OK;
}

}  // namespace Pagehost
