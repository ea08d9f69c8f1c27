/*
 * Caps the bytes sent per time window by cutting each send to what is left of the budget and
 * charging only what the inner stream accepted. The window is advanced lazily inside Send, with no
 * timer, so callers must retry after a 0. No lock guards the counters.
 */
#include "infra/tools/CBandwidthLimitedStream.h"

#include "infra/base/CTime.h"
#include "infra/net/CSockStream.h"

namespace General {
namespace NetFramework {

namespace {

uint64_t systemClock() {
    return Infra::CTime::getCurrentMilliSecond();
}

}  // namespace

CBandwidthLimitedStream::CBandwidthLimitedStream(CSockStream* inner, int64_t budgetPerWindow, Clock clock)
    : CSock(inner != nullptr ? inner->GetHandle() : -1, kSockType),
      m_inner(inner),
      m_budget(budgetPerWindow),
      m_clock(clock != nullptr ? clock : &systemClock) {
    // Set in the body because m_clock is declared after m_windowStart and so is initialized later.
    m_windowStart = m_clock();
}

CBandwidthLimitedStream::~CBandwidthLimitedStream() {
    // The descriptor is the inner stream's: the socket base must not close it.
    m_sockfd = -1;
}

void CBandwidthLimitedStream::SetBudget(int64_t budgetPerWindow) {
    // Bytes already sent in this window still count against the new budget.
    m_budget = budgetPerWindow;
}

int CBandwidthLimitedStream::Send(const char* data, unsigned len) {
    uint64_t now = m_clock();
    if (now - m_windowStart > kWindowMs) {
        m_windowStart = now;
        m_sent = 0;
    }
    if (m_sent >= m_budget) {
        return 0;
    }
    int64_t left = m_budget - m_sent;
    // With a budget of 1000 and 900 sent, a send of 300 is cut to 100.
    if (static_cast<int64_t>(len) > left) {
        len = static_cast<unsigned>(left);
    }
    int accepted = static_cast<int>(len);
    if (m_inner != nullptr) {
        accepted = m_inner->Send(data, len);
        if (accepted <= 0) {
            return accepted;
        }
    }
    m_sent += accepted;
    return accepted;
}

}  // namespace NetFramework
}  // namespace General
