#pragma once
// The daemon's text connection: texts go out with "\r\n" line ends, in pieces of at most 4096
// bytes, through the connection's stream sender.
#include <cstddef>

#include "infra/base/CMutex.h"

namespace General {
namespace NetFramework {

class CStreamSender;

class CDaemonSink {
  public:
    static constexpr size_t kPieceSize = 4096;

    explicit CDaemonSink(CStreamSender* sender = nullptr) : m_sender(sender) {}
    CDaemonSink(const CDaemonSink&) = delete;
    CDaemonSink& operator=(const CDaemonSink&) = delete;

    void SetSender(CStreamSender* sender);
    // Without a sender nothing is sent.
    void Write(const char* text, size_t length);

  private:
    Infra::CMutex m_mutex;
    CStreamSender* m_sender;
};

}  // namespace NetFramework
}  // namespace General
