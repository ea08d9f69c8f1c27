#pragma once
// The request/reply channel to a helper program: a 10 MiB named shared region guarded by the named
// mutex "<name>_mutex". One message at offset 0, every other byte zero. The server creates the
// channel, writes the request, runs the program to its end and reads the reply; the program opens
// the channel, reads the request and writes its reply.
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace platform {
class NamedMutex;
class SharedMemory;
}  // namespace platform

namespace Foundation {

class CFileMapProcess {
  public:
    static constexpr std::size_t kRegionSize = 10485760;  // 0xA00000

    CFileMapProcess();
    CFileMapProcess(const CFileMapProcess&) = delete;
    CFileMapProcess& operator=(const CFileMapProcess&) = delete;
    // Closes the channel and ends a kept child.
    ~CFileMapProcess();

    // Server side. Run waits for the program at most the run time-out (the setting
    // "helperProgramTimeoutSeconds", 600 by default; SetRunTimeout overrides it) and until a Stop:
    // a program still running then is ended and Run answers false.
    bool Run(const std::string& name, const std::string& exePath, const void* data, std::size_t length);
    bool CreateFileMemo(const std::string& name);
    // First ends the helper program this launcher started on the channel `name` if it still runs; a
    // program of that name that another launcher started is left alone.
    bool RunProcessAndWait(const std::string& exePath, const std::string& name);
    void SetRunTimeout(int milliseconds) { runTimeoutMs_ = milliseconds; }
    // From any thread: ends the program a Run waits for, and every later Run fails at once (the
    // owner is going away).
    void Stop();

    // Client side: opens an existing channel; true exactly when its mutex opened. Each failure is
    // logged with its error code.
    bool OpenFileMemo(const std::string& name);

    // Where error lines of the channel go besides the component log (which keeps none): a helper
    // program hands them to its debugger output. Each line comes formatted, ending in "\n".
    using LogSink = void (*)(const char* line);
    static void SetLogSink(LogSink sink);

    // Both sides, holding the mutex: the whole region is zero-filled around the message.
    bool WriteData(const void* data, std::size_t length);
    bool ReadData(void* buffer, std::size_t length);

    void Close();

    // The program path a caller's "folder\name.exe" text stands for: '\' becomes '/', and the
    // ".exe" ending goes (programs here have none).
    static std::string ProgramPath(const std::string& exePath);

  private:
    int RunTimeoutMs() const;

    std::unique_ptr<platform::SharedMemory> region_;
    std::unique_ptr<platform::NamedMutex> mutex_;
    std::string mutexName_;
    pid_t child_ = 0;
    int runTimeoutMs_ = -1;  // below 0: the setting's
    int stopFd_ = -1;        // readable once stopped
};

}  // namespace Foundation
