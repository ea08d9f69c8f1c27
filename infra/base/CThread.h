#pragma once
// A thread object: constructed idle, started by createThread, asked to stop by cancelThread or
// destroyThread, and startable again afterwards. threadProc polls looping() to notice a stop request.
// The object must outlive its thread; a derived class stops the thread in its own destructor when its
// threadProc uses the derived part.
#include <cstdint>
#include <string>

namespace General::Infra {

class CThread {
  public:
    static constexpr int kNormalPriority = 64;
    static constexpr int kPolicyNormal = 0;
    static constexpr int kPolicyRealtime = 1;
    static constexpr int kMaxNameLength = 31;

    // priority 1 (highest) to 127 (lowest); stackSize 0 means the system default.
    explicit CThread(const char* name, int priority = kNormalPriority, int policy = kPolicyNormal,
                     int stackSize = 0);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    virtual void threadProc() = 0;

    bool createThread();
    bool cancelThread();
    bool destroyThread();
    bool looping() const;
    bool isThreadOver() const;
    // -1 until the thread runs.
    int getThreadID() const;
    void setThreadName(const char* name);
    std::string getThreadName() const;
    // Deadline from now (0 clears it); the second form counts from the given millisecond time.
    void setTimeout(int milliseconds);
    void setTimeout(int milliseconds, uint64_t now);
    bool isTimeout() const;

    int getPriority() const;
    int getPolicy() const;
    // The system priority level recorded for the running thread (the seven levels of mapPriority).
    int getSystemPriority() const;

    static void sleep(int milliseconds);
    // System priority level for a library priority: 15, 2, 1, 0, -1, -2 or -15.
    static int mapPriority(int priority, int policy);
    // The kernel's id of the calling thread.
    static int currentThreadId();

    struct ThreadInternal;

  protected:
    // Waits until the body has returned; returns at once on the thread itself.
    void waitForExit();

  private:
    static void* threadBody(void* argument);

    ThreadInternal* m_internal;
};

}  // namespace General::Infra
