#pragma once
// A stream with a byte budget per one-second window (stream type 4). It passes what the budget
// allows to its inner TCP stream, when it has one, and otherwise only counts it.
#include <cstdint>

#include "infra/net/CSock.h"

namespace General {
namespace NetFramework {

class CSockStream;

class CBandwidthLimitedStream : public CSock {
  public:
    static constexpr int kSockType = 4;
    static constexpr uint64_t kWindowMs = 1000;
    using Clock = uint64_t (*)();

    // inner may be null; it stays the caller's. clock null means CTime::getCurrentMilliSecond.
    CBandwidthLimitedStream(CSockStream* inner, int64_t budgetPerWindow, Clock clock = nullptr);
    ~CBandwidthLimitedStream() override;

    void SetBudget(int64_t budgetPerWindow);
    // Bytes accepted; 0 when the window's budget is used up; the inner stream's result otherwise.
    int Send(const char* data, unsigned len);

  private:
    CSockStream* m_inner;
    int64_t m_budget;
    uint64_t m_windowStart;
    int64_t m_sent = 0;
    Clock m_clock;
};

}  // namespace NetFramework
}  // namespace General
