#pragma once
// Foundation::CPageCallDispatcher: the page-call dispatcher that a host (bus plugin or page host)
// owns. It keeps the host's MethodRegistry, dispatches request texts {"method", "params", "id"} to
// the first overload whose parameter names and types fit, sends error replies, and runs calls
// synchronously for component code. Replies leave through the host's send delegate. Component
// thread only.
#include <json/json.h>

#include <string>

#include "framework/FastDelegate.h"
#include "framework/IComInterface.h"
#include "framework/MethodRegistry.h"

namespace Foundation {

class CPageCallDispatcher {
  public:
    using TextSink = fastdelegate::FastDelegate1<const char*>;

    // Where the two hosts differ.
    struct Options {
        // The bus ignores requests while no method is registered; the page host answers them.
        bool replyWhenRegistryEmpty = false;
        // The bus hands level-5 methods the request's id inside "params"; the page host ignores levels.
        bool idInParamsForLevel5 = true;
    };

    CPageCallDispatcher() = default;
    CPageCallDispatcher(TextSink send, Options options) : send_(send), options_(options) {}
    explicit CPageCallDispatcher(TextSink send) : send_(send) {}
    CPageCallDispatcher(const CPageCallDispatcher&) = delete;
    CPageCallDispatcher& operator=(const CPageCallDispatcher&) = delete;

    // The host's SendPageText (bus) or reply sink (page host): receives replies and error replies.
    void SetSender(TextSink send) { send_ = send; }
    void SetOptions(Options options) { options_ = options; }
    // From the host's uninitialization on, requests are ignored.
    void SetUninitialized(bool uninitialized) { uninitialized_ = uninitialized; }
    bool IsUninitialized() const { return uninitialized_; }

    // Body of ComponentContext::RegisterMethod: false only for a null method.
    bool RegisterMethod(const char* name, int level, IComInterface* method);
    // One request text; true when an overload was invoked. An overload that fails while it runs is
    // answered with the error reply when a reply was wanted, and logged by name.
    bool DispatchRequest(const std::string& request);
    // The same for a request text already parsed (a large call, parsed by the thread that read it).
    bool DispatchParsedRequest(Json::Value root);
    // Sends {"ExceptionCode": 1, "id": id}.
    void SendExceptionReply(int id);
    // Body of ComponentContext::CallMethodSync: the styled reply, or "" when nothing was invoked or
    // the method failed while it ran.
    // The text stays valid until the next synchronous call.
    const char* CallMethodSync(const char* request);

    MethodRegistry& Methods() { return methods_; }
    const MethodRegistry& Methods() const { return methods_; }
    // Deletes every method object.
    void ClearMethods() { methods_.Clear(); }

  private:
    void StoreSyncReply(const char* text);
    void Send(const std::string& text);

    MethodRegistry methods_;
    TextSink send_;
    Options options_;
    bool uninitialized_ = false;
    std::string syncReply_;
};

}  // namespace Foundation
