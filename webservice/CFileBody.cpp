/*
 * A moved-from holder is left at -1 and size 0, so its destructor closes nothing.
 */
#include "webservice/CFileBody.h"

#include <unistd.h>

#include <utility>

namespace HttpServer {

CFileBody::~CFileBody() {
    reset();
}

CFileBody::CFileBody(CFileBody&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

CFileBody& CFileBody::operator=(CFileBody&& other) noexcept {
    // Without this check a self-move would close the descriptor and leave the holder empty.
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void CFileBody::reset() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    size_ = 0;
}

}  // namespace HttpServer
