/*
 * Bridges late-bound script calls to an owner class through that owner's dispatch table. A script
 * first turns a name into an id with GetIDsOfNames, then passes the id to Invoke, which looks the
 * entry up again and either runs its direct handler or hands the name to the owner. The object
 * counts its own references and may outlive the owner, so the owner has to call ClearOwner before
 * it goes away.
 */
#pragma once
// The script dispatch object of a control: every name of the owner's dispatch table is a method a
// script can call with positional arguments. It knows no names of its own. Once its owner is gone
// every call fails with E_UNEXPECTED.
#include <atomic>

#include "hosts/pagehost/DispatchTable.h"
#include "hosts/pagehost/PagehostIds.h"
#include "platform/com/IDispatch.h"

namespace Pagehost {

// Most arguments a script call may carry.
constexpr std::size_t kMaxScriptArguments = 10;

// Owner needs: const DispatchTable& ScriptTable() const;
//              void CallByName(const std::string&, DispParams&, Variant*);
template <class Owner>
class DispProvider final : public platform::com::IDispatch {
  public:
    using HRESULT = platform::com::HRESULT;

    explicit DispProvider(Owner* owner) : owner_(owner) {}
    DispProvider(const DispProvider&) = delete;
    DispProvider& operator=(const DispProvider&) = delete;

    // Only drops the pointer. Scripts may still hold references, and the object lives until the
    // last one is released.
    void ClearOwner() { owner_ = nullptr; }

    HRESULT QueryInterface(const platform::com::Guid& iid, void** object) override {
        if (object == nullptr) {
            return platform::com::E_POINTER;
        }
        *object = nullptr;
        if (owner_ == nullptr) {
            return platform::com::E_UNEXPECTED;
        }
        if (iid != platform::com::IID_IUnknown && iid != platform::com::IID_IDispatch &&
            iid != IID_DispProvider) {
            return platform::com::E_NOINTERFACE;
        }
        *object = static_cast<platform::com::IDispatch*>(this);
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return platform::com::S_OK;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --count_;
        if (left == 0) {
            // The destructor is private, so this is how an instance ends; it must therefore be
            // created with new.
            delete this;
        }
        return left;
    }

    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        if (count != nullptr) {
            *count = 0;
        }
        return platform::com::S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, platform::com::LocaleId, void** info) override {
        if (info != nullptr) {
            *info = nullptr;
        }
        return platform::com::E_NOTIMPL;
    }

    HRESULT GetIDsOfNames(const platform::com::Guid&, const std::vector<std::u16string>& names,
                          platform::com::LocaleId, platform::com::DispId* ids) override {
        // One name per call: names of arguments, which would follow the method's name, are not
        // supported.
        if (names.size() != 1) {
            return platform::com::E_NOTIMPL;
        }
        if (owner_ == nullptr) {
            return platform::com::E_UNEXPECTED;
        }
        if (ids == nullptr) {
            return platform::com::E_POINTER;
        }
        // An unknown name still gives S_OK, with id 0. No entry has that id, so a later Invoke
        // with it does nothing.
        ids[0] = owner_->ScriptTable().Find(names[0]);
        return platform::com::S_OK;
    }

    HRESULT Invoke(platform::com::DispId member, const platform::com::Guid&, platform::com::LocaleId,
                   std::uint16_t flags, platform::com::DispParams& params,
                   platform::com::Variant* result) override {
        if (owner_ == nullptr) {
            return platform::com::E_UNEXPECTED;
        }
        // A call with more than ten arguments, or one that is not a method call such as a plain
        // property read, is ignored but reported as success, with the result left untouched.
        if (params.Count() > kMaxScriptArguments || (flags & platform::com::DISPATCH_METHOD) == 0) {
            return platform::com::S_OK;
        }
        // Filled with a copy, so the name and the handler stay valid if the call changes the
        // owner's table.
        DispatchEntry entry;
        if (!owner_->ScriptTable().Get(member, entry)) {
            return platform::com::S_OK;
        }
        if (entry.direct) {
            // A direct entry without a bound object is skipped quietly and does not fall back to
            // CallByName.
            if (entry.handler.empty() || entry.handler.GetObject() == nullptr) {
                return platform::com::S_OK;
            }
            return entry.handler(&params, result);
        }
        owner_->CallByName(entry.name, params, result);
        return platform::com::S_OK;
    }

  private:
    ~DispProvider() = default;

    Owner* owner_;
    // Starts at 1: the creator holds the first reference and must release it.
    std::atomic<std::uint32_t> count_{1};
};

}  // namespace Pagehost
