#pragma once
// An open file whose bytes follow a reply's header: the descriptor is closed when the holder goes.
// Move-only, so one reply owns it.
#include <cstddef>

namespace HttpServer {

class CFileBody {
  public:
    CFileBody() = default;
    CFileBody(int fd, size_t size) : fd_(fd), size_(size) {}
    ~CFileBody();
    CFileBody(CFileBody&& other) noexcept;
    CFileBody& operator=(CFileBody&& other) noexcept;
    CFileBody(const CFileBody&) = delete;
    CFileBody& operator=(const CFileBody&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    size_t Size() const { return size_; }

  private:
    void reset();

    int fd_ = -1;
    size_t size_ = 0;
};

}  // namespace HttpServer
