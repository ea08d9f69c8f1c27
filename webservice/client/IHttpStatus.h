#pragma once
// One state of an HTTP client's request. The client drives enter, onInput, onOutput, isFinished and
// reportResult under its own lock; the results are the client's result codes (0 means continue).
namespace HttpServer {

class IHttpStatus {
  public:
    virtual ~IHttpStatus() = default;
    virtual void enter() = 0;
    virtual int onInput() = 0;
    virtual int onException() = 0;
    virtual int onOutput() = 0;
    virtual int onTimeout() = 0;
    virtual bool isFinished() = 0;
    // Tells the caller how the state ended: (progress, the state's code, its text).
    virtual void reportResult(int progress) = 0;
};

}  // namespace HttpServer
