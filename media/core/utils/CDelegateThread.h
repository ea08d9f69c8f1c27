#pragma once
// A thread that calls one delegate once. Start and Join belong to one owning thread.
#include <pthread.h>

#include <memory>

#include "framework/FastDelegate.h"

class CDelegateThread {
  public:
    using Body = fastdelegate::FastDelegate0<>;

    explicit CDelegateThread(int stackSize = 0) : m_stackSize(stackSize) {}
    // Closes the handle without waiting; a running body finishes on its own.
    ~CDelegateThread();
    CDelegateThread(const CDelegateThread&) = delete;
    CDelegateThread& operator=(const CDelegateThread&) = delete;

    // True without anything else while a thread runs; otherwise starts one. True when it was created.
    bool Start(const Body& body);
    // Waits without limit for the thread, then forgets it; nothing when there is none.
    void Join();
    bool IsRunning() const;
    int GetThreadId() const;

    struct Run;

  private:
    static void* threadBody(void* argument);

    pthread_t m_handle{};
    bool m_hasHandle = false;
    int m_stackSize;
    Body m_body;
    std::shared_ptr<Run> m_run;
};
