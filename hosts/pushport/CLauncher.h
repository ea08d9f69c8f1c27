#pragma once
// CLauncher: the program of the WebSocket path. It keeps one copy running, loads the web service
// library of its own folder, starts the service on the first free port of nine, and then serves as
// the component thread: its loop runs the tasks the bus posts and dispatches the messages of the
// windows those tasks create. It says what it does on standard error, one line each.
#include <memory>
#include <string>

#include "framework/Settings.h"
#include "hosts/pushport/LoadedModuleTable.h"
#include "platform/NamedMutex.h"

class CLauncher {
  public:
    static constexpr const char* kInstanceMutexName = "Pushport";
    static constexpr const char* kLoopbackAddress = "127.0.0.1";
    static constexpr int kPortsTried = 9;
    // The browser windows of the simulated desktop (the JSON form of platform::ForeignWindows;
    // absent: one Chrome window; an empty list: no browser) and whether their titles follow the
    // page's tab name (default true).
    static constexpr const char* kBrowserWindowsKey = "browserWindows";
    static constexpr const char* kBrowserTitleFollowsTabKey = "browserTitleFollowsTab";

    using StartHttpSvrFn = int (*)(const char* address, int port, int tls);
    using StopHttpSvrFn = bool (*)(int port);

    explicit CLauncher(std::string folder);

    // The whole program: start-up, loop, shut-down; the process's exit code (0, or 2 when the command
    // line asks for no usable port or no port of the nine could be taken: the copy then stops instead
    // of running without a web service or on a port nobody asked for).
    int Run(const std::string& commandLine);

    // Puts the browser windows the settings describe on the simulated desktop; the number made, or
    // -1 with `error` set when the description is refused.
    static int CreateBrowserWindows(const Foundation::CSettings& settings, std::string* error = nullptr);
    // False when another copy holds the instance mutex. True without the mutex when it cannot be made
    // (a named-objects folder without room or not writable): then a line on the console and in the
    // debug log names the folder and what the mutex needs.
    bool AcquireSingleInstance();
    // "Sidegate" when it loads, else "Portico"; false when neither loads or an entry is missing.
    bool LoadServerLibrary();
    // Tries port, port + 1, ..., port + 8, never beyond 65535; the current port afterwards (one past
    // the last tried when all failed, port itself when it lies outside 1 to 65535). Says on standard error each port it could
    // not take and the one it serves.
    int StartServer(int port);
    void StopServer();

    // The file beside the instance lock that holds the serving copy's port.
    static std::string PortFilePath();
    // The port the running copy noted, or empty when it noted none (yet).
    static std::string RunningCopyPort();

    int currentPort() const { return currentPort_; }
    // True when the last StartServer started a server.
    bool serving() const { return serving_; }
    const std::string& serverLibraryName() const { return serverName_; }

  private:
    void NotePort() const;
    static void ForgetPort();

    LoadedModuleTable modules_;
    std::unique_ptr<platform::NamedMutex> instanceMutex_;
    std::string serverName_;
    StartHttpSvrFn start_ = nullptr;
    StopHttpSvrFn stop_ = nullptr;
    int currentPort_ = 0;
    bool serving_ = false;
};
