#pragma once

#include <vector>

#include "interfaces/Ruledraw/IEvent.h"

// The window's event: it keeps copies of its handlers. Fire calls a copy of the list, so handlers
// added or removed meanwhile count from the next Fire.
template <typename P1, typename P2>
class CEvent : public IEvent<P1, P2> {
  public:
    void Add(const CEventHandler<P1, P2>& handler) override { handlers_.push_back(handler); }
    void Remove(const CEventHandler<P1, P2>& handler) override {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if (it->Equals(handler)) {
                handlers_.erase(it);
                return;
            }
        }
    }
    void Fire(P1 first, P2 second) override {
        const std::vector<CEventHandler<P1, P2>> copy = handlers_;
        for (const auto& handler : copy) {
            handler.Invoke(first, second);
        }
    }
    int Count() const override { return static_cast<int>(handlers_.size()); }
    // An empty handler for an index outside the list.
    CEventHandler<P1, P2> At(int index) const override {
        if (index < 0 || index >= Count()) {
            return CEventHandler<P1, P2>(static_cast<CDelegate<P1, P2>*>(nullptr));
        }
        return handlers_[static_cast<size_t>(index)];
    }
    virtual ~CEvent() = default;

  private:
    std::vector<CEventHandler<P1, P2>> handlers_;
};
