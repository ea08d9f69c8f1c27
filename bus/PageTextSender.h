#pragma once
// The texts of one page on their way to its connection, in the order they come, from any thread. A
// text is encoded and queued by the connection's send, which costs about a tenth of a second for 50 MB:
// a large text is copied and sent by the sender's own thread, and so is every text that comes while
// one waits there, so that the thread that has it (the component thread, with a file's text) goes on.
// A small text with nothing waiting is sent by the thread that has it, as before.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class PageTextSender {
  public:
    // Texts of at least this many bytes are sent by the sender's thread.
    static constexpr std::size_t kSentBehindBytes = 1u << 20;

    // `send` makes one send (the text and its length); one at a time.
    explicit PageTextSender(std::function<void(const char* text, int length)> send);
    ~PageTextSender();
    PageTextSender(const PageTextSender&) = delete;
    PageTextSender& operator=(const PageTextSender&) = delete;

    void Send(const char* text);
    // Waits for a send in progress; drops what waits and sends nothing afterwards. The page's close.
    void Stop();

  private:
    void Run();
    // Whether the calling thread sends `length` bytes itself: nothing waits or is being sent behind.
    bool SentHereLocked(std::size_t length) const;

    std::function<void(const char*, int)> send_;
    // Lock order: mutex_, then sending_; sending_ is held for one send.
    std::mutex mutex_;
    std::mutex sending_;
    std::condition_variable wake_;
    std::deque<std::string> waiting_;
    bool sendingBehind_ = false;  // the thread has taken a text and sends it
    bool stopped_ = false;
    std::thread thread_;  // started with the first text sent behind
};
