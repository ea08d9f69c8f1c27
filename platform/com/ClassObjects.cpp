/*
 * Keeps one process-wide table of class objects, found by class id and guarded by one mutex.
 * Register stores an object with a reference of the table's own and hands back a cookie, which
 * Revoke takes to end the registration. Lookups and creations go through TakeServing, which
 * returns a referenced factory; its callers use and release that after the lock is gone, so a
 * factory may itself call back into the table.
 */
#include "platform/com/ClassObjects.h"

#include <map>
#include <mutex>

namespace platform::com {

namespace {

struct Registration {
    Guid clsid;
    IClassFactory* object = nullptr;
    ClassUse use = ClassUse::MultipleUse;
    bool used = false;
};

struct Table {
    std::mutex mutex;
    // Cookies count up from 1, so key order is registration order and walking the map backwards
    // meets the newest entry first.
    std::map<std::uint32_t, Registration> entries;
    std::uint32_t lastCookie = 0;
};

Table& table() {
    static Table instance;
    return instance;
}

// The newest registration that still serves the class, with one reference for the caller; a
// single-use one is marked used when `consume` is set.
IClassFactory* TakeServing(const Guid& clsid, bool consume) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    for (auto it = t.entries.rbegin(); it != t.entries.rend(); ++it) {
        Registration& entry = it->second;
        if (entry.clsid != clsid || entry.used) {
            continue;
        }
        if (consume && entry.use == ClassUse::SingleUse) {
            entry.used = true;
        }
        // Counted while the lock is held: otherwise a Revoke on another thread could drop the last
        // reference before the caller has its own.
        entry.object->AddRef();
        return entry.object;
    }
    return nullptr;
}

}  // namespace

HRESULT ClassObjects::Register(const Guid& clsid, IClassFactory* object, ClassUse use,
                               std::uint32_t* cookie) {
    if (object == nullptr || cookie == nullptr) {
        return E_INVALIDARG;
    }
    object->AddRef();
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    *cookie = ++t.lastCookie;
    t.entries[*cookie] = Registration{clsid, object, use, false};
    return S_OK;
}

HRESULT ClassObjects::Revoke(std::uint32_t cookie) {
    IClassFactory* object = nullptr;
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.mutex);
        auto found = t.entries.find(cookie);
        if (found == t.entries.end()) {
            return CO_E_OBJNOTREG;
        }
        object = found->second.object;
        t.entries.erase(found);
    }
    // Released after the lock is gone, because this may destroy the object, and a destructor that
    // used the table would block on the non-recursive mutex.
    object->Release();
    return S_OK;
}

HRESULT ClassObjects::GetClassObject(const Guid& clsid, const Guid& iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    IClassFactory* factory = TakeServing(clsid, false);
    if (factory == nullptr) {
        return REGDB_E_CLASSNOTREG;
    }
    HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

HRESULT ClassObjects::CreateInstance(const Guid& clsid, IUnknown* outer, const Guid& iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // Marks a single-use registration as used before the factory runs, so two threads cannot both
    // get it. A creation that then fails does not bring it back.
    IClassFactory* factory = TakeServing(clsid, true);
    if (factory == nullptr) {
        return REGDB_E_CLASSNOTREG;
    }
    HRESULT result = factory->CreateInstance(outer, iid, object);
    factory->Release();
    return result;
}

bool ClassObjects::IsRegistered(const Guid& clsid) {
    IClassFactory* factory = TakeServing(clsid, false);
    if (factory == nullptr) {
        return false;
    }
    factory->Release();
    return true;
}

void ClassObjects::ResetForTests() {
    std::map<std::uint32_t, Registration> entries;
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.mutex);
        entries.swap(t.entries);
    }
    for (auto& [cookie, entry] : entries) {
        entry.object->Release();
    }
}

}  // namespace platform::com
