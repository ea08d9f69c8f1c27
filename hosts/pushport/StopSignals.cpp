#include "hosts/pushport/StopSignals.h"

#include "platform/MessageNumbers.h"
#include "platform/ThreadMessages.h"

namespace {

// Sent by the destructor to end the waiting thread.
constexpr int kEndWaiting = SIGUSR2;

}  // namespace

StopSignals::StopSignals(platform::ThreadId loopThread) : loopThread_(loopThread) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    // A closed terminal or an ended remote session hangs up: the launcher stops as it does on
    // SIGTERM, instead of dying with its buffered data.
    sigaddset(&signals_, SIGHUP);
    sigaddset(&signals_, kEndWaiting);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    waiter_ = std::thread([this] { Wait(); });
}

StopSignals::~StopSignals() {
    pthread_kill(waiter_.native_handle(), kEndWaiting);
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void StopSignals::Wait() {
    for (;;) {
        int received = 0;
        if (sigwait(&signals_, &received) != 0) {
            continue;
        }
        if (received == kEndWaiting) {
            return;
        }
        platform::ThreadMessages::post(loopThread_, platform::WM_QUIT, 0, 0);
    }
}
