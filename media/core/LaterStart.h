#pragma once
// A page call answered later whose work is a device HTTP request. The holder runs its waiting method
// through Run with the call's id; inside it, Later() tells the method to connect off the component
// thread (the client's connectLater) and to Keep the call, which the holder answers (Answer) once
// the connection is up or failed, or with the failure when it closes the request first. What the
// method refused before anything went to the device is answered at once with its value.
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "interfaces/IHttpClient.h"

namespace Avcore {

template <class Value>
class LaterStart {
  public:
    explicit LaterStart(const ComponentContext& context) : context_(context) {}

    template <class Method>
    void Run(int id, Method method) {
        running_ = id;
        kept_ = false;
        const Value refused = method();
        running_ = kNone;
        if (!kept_) {
            Foundation::SendLaterAnswer(&context_, id, refused);
        }
    }
    // True inside Run: the method connects later.
    bool Later() const { return running_ != kNone; }
    // The running call is answered once its connection is known.
    void Keep() {
        pending_ = running_;
        kept_ = true;
    }
    bool Waiting() const { return pending_ != kNone; }
    void Answer(Value value) {
        const int id = pending_;
        pending_ = kNone;
        if (id != kNone) {
            Foundation::SendLaterAnswer(&context_, id, value);
        }
    }
    // A caller that waits (the page host, the older interface) waits for the connect; a later page
    // call (kept here) and a repeat of the request (a redirect, a retry) connect off the component
    // thread, their outcome told to `connected`.
    bool Connect(Partsdeck::IHttpClient& client, const char* host, int port, bool repeated,
                 const Partsdeck::IHttpClient::ConnectedCallback* connected) {
        if (!repeated && !Later()) {
            return client.connect(host, port);
        }
        if (!repeated) {
            Keep();
        }
        return client.connectLater(host, port, connected);
    }
    // The page is gone: nobody to answer.
    void Forget() { pending_ = kNone; }

  private:
    static constexpr int kNone = -1;
    const ComponentContext& context_;
    int running_ = kNone;
    int pending_ = kNone;
    bool kept_ = false;
};

}  // namespace Avcore
