/*
 * Rewrites line ends and hands the text to the stream sender in bounded pieces. One mutex covers
 * both the sender pointer and a whole Write, so concurrent texts don't interleave and SetSender
 * returns only after a running Write has finished with the old sender.
 */
#include "infra/tools/CDaemonSink.h"

#include <string>

#include "infra/base/CGuard.h"
#include "infra/tools/CStreamSender.h"

namespace General {
namespace NetFramework {

void CDaemonSink::SetSender(CStreamSender* sender) {
    Infra::CGuard hold(m_mutex);
    m_sender = sender;
}

void CDaemonSink::Write(const char* text, size_t length) {
    Infra::CGuard hold(m_mutex);
    if (m_sender == nullptr || text == nullptr) {
        return;
    }
    std::string converted;
    converted.reserve(length + length / 8);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            converted += "\r\n";
            continue;
        }
        converted += text[i];
    }
    // 10000 converted bytes go out as 4096, 4096 and 1808. A boundary may fall between "\r" and
    // "\n".
    for (size_t sent = 0; sent < converted.size(); sent += kPieceSize) {
        size_t piece = converted.size() - sent < kPieceSize ? converted.size() - sent : kPieceSize;
        m_sender->Put(converted.data() + sent, static_cast<unsigned>(piece));
    }
}

}  // namespace NetFramework
}  // namespace General
