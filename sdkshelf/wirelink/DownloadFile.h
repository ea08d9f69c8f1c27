#pragma once
// The file a record download writes where its caller said, frame by frame. Every write and the
// close are checked; a file that could not be written whole is deleted at once, so a download the
// disk does not take leaves no cut file behind. A download stopped before its end keeps what it
// wrote, as the device would.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Wirelink {

class DownloadFile {
  public:
    explicit DownloadFile(std::string path);
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    // Creates (or empties) the file; false when it cannot be made.
    bool Open();
    // Appends every byte; false, the file deleted, when the disk did not take them.
    bool Write(const std::vector<uint8_t>& bytes);
    // Flushes to the disk and closes; false, the file deleted, when that fails or a write failed.
    bool Close();

  private:
    void Fail();

    std::string path_;
    FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace Wirelink
