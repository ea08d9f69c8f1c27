#pragma once
// The main thread's wait for its next message, done by another part of the process that watches
// descriptors of its own there: the reactor's page connections. The main thread then blocks on
// them beside its queue's wake-up, and when one is ready it reads it itself, right after the wait,
// instead of being woken by a reactor worker that read it. A call then crosses no thread on its
// way in: the thread the page's bytes woke is the one that answers them.
namespace platform {

class IMainThreadIdleWait {
  public:
    // Blocks until `wakeFd` (the queue's wake-up) is readable, a descriptor of its own is ready,
    // or `timeoutMs` passes (-1: no limit). Keeps what it found for Serve. False when it knows
    // that `wakeFd` was not written meanwhile (it woke for its own descriptors only).
    virtual bool Wait(int wakeFd, int timeoutMs) = 0;
    // Runs what the last Wait found ready, on the main thread, outside the queue's lock.
    virtual void Serve() = 0;
    // Makes a Wait in progress on the main thread return soon.
    virtual void Interrupt() = 0;

  protected:
    ~IMainThreadIdleWait() = default;
};

namespace MainThreadIdleWait {

// False when another wait is installed already.
bool Install(IMainThreadIdleWait* wait);
// Removes it; returns once the main thread is out of its Wait and Serve.
void Remove(IMainThreadIdleWait* wait);

// On the main thread's queue: the installed wait, when there is one and the calling thread may
// use it (not from inside a Serve); false, with nothing done, otherwise. A true return must be
// followed by ServeWhatWasFound. `mayBeWritten` tells whether `wakeFd` may hold bytes now.
bool WaitIfInstalled(int wakeFd, int timeoutMs, bool& mayBeWritten);
void ServeWhatWasFound();
// Whether one is installed: the main thread then learns of page calls from its own wait.
bool Installed();
// True on the thread running a Serve: work it finds waits for the thread's loop rather than
// running inside the reading.
bool ServingNow();

}  // namespace MainThreadIdleWait
}  // namespace platform
