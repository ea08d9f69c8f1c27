#pragma once
// One accepted connection after its first data: the first request decides between a WebSocket and
// a picture request; every later read goes to the chosen handler.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/SharedPtr.h"
#include "infra/net/CNetHandler.h"
#include "webservice/IHttpSteam.h"
#include "webservice/IRequestHandler.h"

namespace HttpServer {

class CHttpQvSession final : public General::NetFramework::CNetHandler {
  public:
    static constexpr int kMessageSessionClosed = 1;

    CHttpQvSession(int managerId, std::string rootFolder, int servicePort);
    ~CHttpQvSession() override;

    // Takes the stream and registers its socket for reading; -1 (and the session closed) without one.
    int start(Foundation::CSharedPtr<IHttpSteam> stream);

    int handle_input(int fd) override;
    int handle_exception(int fd) override;
    int handle_input_timeout(int fd) override;
    int handle_output_timeout(int fd) override;
    int handle_other(int value) override;
    int handle_close(General::NetFramework::CNetHandler* handler) override;

    // Ends the session once: no more reads, the handler deleted (for a WebSocket this unbinds the
    // bus plugin), the handler closed. Waits for a read in progress on another thread to finish.
    void closeSession();
    // closeSession, then tells the manager (message 1) so that it drops the session from its list.
    void closeAndNotify();

  private:
    // Reads what the socket holds now; false when the peer closed or the read failed.
    bool readAvailable(std::vector<char>& buffer, size_t& used);
    IRequestHandler* chooseHandler(const char* request, size_t length);
    void onHandlerClose();

    static constexpr int kStateNew = 0;
    static constexpr int kStateChosen = 1;
    static constexpr int kStateClosed = 3;

    std::mutex mutex_;
    std::condition_variable idle_;
    int state_ = kStateNew;
    int inUse_ = 0;  // handler calls in progress; closing waits for 0
    bool closeRequested_ = false;
    bool handlerGone_ = false;  // set once the closing thread has deleted the handler
    static constexpr int kCloseWaitMs = 5000;
    Foundation::CSharedPtr<IHttpSteam> stream_;
    std::unique_ptr<IRequestHandler> handler_;
    int managerId_;
    std::string rootFolder_;
    int servicePort_;
};

}  // namespace HttpServer
