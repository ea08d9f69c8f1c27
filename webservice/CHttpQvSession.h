#pragma once
// One accepted connection after its first data, on the reactor: reads go to the connection's
// protocol (CSessionProtocol), and its outbound queue is written here, on the reactor's threads,
// whenever the socket is writable, so no other thread ever waits for the peer. A handler timer
// enforces the time limits.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "framework/SharedPtr.h"
#include "infra/net/CNetHandler.h"
#include "webservice/CSessionProtocol.h"
#include "webservice/CSessionSlots.h"
#include "webservice/IHttpSteam.h"

namespace HttpServer {

class CHttpQvSession final : public General::NetFramework::CNetHandler {
  public:
    static constexpr int kMessageSessionClosed = 1;

    // slots: the server's WebSocket session slots; the connection takes one if it becomes a
    // WebSocket, and gives it back when it closes.
    CHttpQvSession(int managerId, std::string rootFolder, int servicePort,
                   std::shared_ptr<CSessionSlots> slots);
    ~CHttpQvSession() override;

    // Takes the stream and the bytes the manager read from it (the first request head), answers
    // them, registers its socket for reading and starts the time-limit timer; -1 (and the session
    // closed) without a stream.
    int start(Foundation::CSharedPtr<IHttpSteam> stream, std::string firstBytes = std::string());

    int handle_input(int fd) override;
    int handle_output(int fd) override;
    int handle_exception(int fd) override;
    int handle_input_timeout(int fd) override;
    int handle_output_timeout(int fd) override;
    int handle_other(int value) override;
    int64_t handle_timer(int timerId) override;
    int handle_close(General::NetFramework::CNetHandler* handler) override;

    // Ends the session once: nothing more is sent or read, the handler deleted (for a WebSocket
    // this unbinds the bus plugin), the handler closed. Waits for an event in progress on another
    // thread to finish.
    void closeSession();
    // closeSession, then tells the manager (message 1) so that it drops the session from its list.
    void closeAndNotify();

  private:
    // Begins a reactor event; false when the session is closed.
    bool enter();
    // Ends it; closes the session when the event found it must end.
    void leave(bool mustClose);
    // Reads what the socket holds now into the protocol; false when the peer closed or failed.
    bool readAvailable();
    // Writes the queue; false when the connection must end (the stream failed).
    bool writeQueued();
    // Reads and answers what waits before the socket is registered; false when the connection
    // must end.
    bool serveWaitingBytes(const std::string& firstBytes);
    // Reads the protocol's wish again and watches the socket for input or not, as it says; under
    // startMutex_, from a reactor event or from the component thread's resume.
    void followInputWish();
    // The page's waiting calls have drained to half their budget: read the page again.
    void resumeInput();
    // Once the connection is a page's WebSocket and its socket is registered: the socket may be
    // read by the main thread.
    void noticePageConnection();
    bool isPageConnection() const;
    void preferIdleReading();
    void armWrite(bool wanted);

    static constexpr int kStateOpen = 1;
    static constexpr int kStateClosed = 3;
    static constexpr int kCloseWaitMs = 5000;

    std::mutex mutex_;
    std::condition_variable idle_;
    int state_ = kStateOpen;
    int inUse_ = 0;             // reactor events in progress; closing waits for 0
    bool handlerGone_ = false;  // set once the closing thread has deleted the handler
    // Until the socket is first registered, write wake-ups are only noted (the last one counts).
    // The input wish and the Read registration change under it too.
    std::mutex startMutex_;
    bool readPaused_ = false;
    bool starting_ = true;
    bool heldWriteWish_ = false;
    bool lingering_ = false;    // the last unit went out and the sending side is shut down
    bool plainSocket_ = false;  // a plain TCP stream in non-blocking mode (no TLS)
    std::atomic<bool> pageConnection_{false};  // asked for the main thread's reading
    Foundation::CSharedPtr<IHttpSteam> stream_;
    std::unique_ptr<CSessionProtocol> protocol_;
    // What the bus's resume reaches: this session until it closes, then nothing.
    struct ResumeTarget {
        std::mutex mutex;
        CHttpQvSession* session = nullptr;
    };
    std::shared_ptr<ResumeTarget> resumeTarget_ = std::make_shared<ResumeTarget>();
    int managerId_;
    std::shared_ptr<CSessionSlots> slots_;
    std::string rootFolder_;
    int servicePort_;
};

}  // namespace HttpServer
