#pragma once
// The folders the picture server serves for a while at a component's request (the splice's work
// folder), each with the file names without an extension it may serve. One table for the process;
// any thread.
#include <mutex>
#include <string>
#include <vector>

namespace HttpServer {

class CServedFolders {
  public:
    struct Folder {
        std::string path;
        std::vector<std::string> bareNames;
    };

    static CServedFolders& Instance();

    // Serves the folder (again, with these names, when it is served already).
    void Serve(const std::string& path, std::vector<std::string> bareNames);
    void Withdraw(const std::string& path);
    std::vector<Folder> Folders() const;

  private:
    mutable std::mutex lock_;
    std::vector<Folder> folders_;
};

}  // namespace HttpServer
