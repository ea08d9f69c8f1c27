/*
 * An IDispatch object whose Invoke turns each call into a Call record and appends it to one list
 * under a mutex. Calls and Texts work from copies of that list and CallCount takes the same mutex,
 * so a test may look while another thread is still invoking. Lifetime follows the reference count
 * alone: it starts at one for whoever called Make, and the Release that brings it to zero deletes
 * the object.
 */
#pragma once
// A page function as the browser hands one to the control: it records every call with its
// arguments (in call order) and the thread it came on.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ThreadMessages.h"
#include "platform/com/IDispatch.h"
#include "platform/com/Utf16.h"

namespace Pagehost::testing {

class RecordingListener final : public platform::com::IDispatch {
  public:
    struct Call {
        std::vector<platform::com::Variant> args;  // in call order
        platform::ThreadId thread = 0;
        platform::com::DispId member = -1;
        platform::com::LocaleId locale = 0;
        std::uint16_t flags = 0;
    };

    static RecordingListener* Make() { return new RecordingListener; }

    platform::com::HRESULT QueryInterface(const platform::com::Guid& iid, void** object) override {
        *object = nullptr;
        // Both accepted ids give the same pointer, and the reference added here belongs to the
        // caller, who must Release it. For a refused id the out pointer stays null and the count
        // unchanged.
        if (iid != platform::com::IID_IUnknown && iid != platform::com::IID_IDispatch) {
            return platform::com::E_NOINTERFACE;
        }
        *object = static_cast<platform::com::IDispatch*>(this);
        AddRef();
        return platform::com::S_OK;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        // The result of the decrement is kept in a local because after the delete no member may be
        // read, and a second read of the count could see another thread's change.
        const std::uint32_t left = --count_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    platform::com::HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return platform::com::S_OK;
    }
    platform::com::HRESULT GetTypeInfo(std::uint32_t, platform::com::LocaleId, void**) override {
        return platform::com::E_NOTIMPL;
    }
    platform::com::HRESULT GetIDsOfNames(const platform::com::Guid&, const std::vector<std::u16string>&,
                                         platform::com::LocaleId, platform::com::DispId*) override {
        // No name resolves to an id here, so a caller has to Invoke with an id it already has.
        return platform::com::E_NOTIMPL;
    }
    platform::com::HRESULT Invoke(platform::com::DispId member, const platform::com::Guid&,
                                  platform::com::LocaleId locale, std::uint16_t flags,
                                  platform::com::DispParams& params, platform::com::Variant*) override {
        Call call;
        // IDispatch passes arguments last first, so they are walked from the back: f(1, 2) arrives
        // as {2, 1} and is stored as {1, 2}. Counting down from size and testing i > 0 also keeps
        // the unsigned index from wrapping when there are no arguments.
        for (std::size_t i = params.args.size(); i > 0; --i) {
            call.args.push_back(params.args[i - 1]);
        }
        call.thread = platform::ThreadMessages::currentThreadId();
        call.member = member;
        call.locale = locale;
        call.flags = flags;
        // Locked only now, when the record is complete, so copying the arguments does not hold up
        // readers.
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back(std::move(call));
        return platform::com::S_OK;
    }

    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }
    std::size_t CallCount() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_.size();
    }
    // The first argument of every call as UTF-8 text.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Call& call : Calls()) {
            // A call without arguments still adds an empty string, which keeps index i here the
            // same call as index i in Calls.
            texts.push_back(call.args.empty() ? std::string()
                                              : platform::com::Utf16ToUtf8(call.args[0].AsText()));
        }
        return texts;
    }
    std::uint32_t References() const { return count_.load(); }

  private:
    RecordingListener() = default;
    // Private, so that outside code can neither put the object on the stack nor delete it past its
    // count.
    ~RecordingListener() = default;

    std::atomic<std::uint32_t> count_{1};
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace Pagehost::testing
