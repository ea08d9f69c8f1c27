#pragma once

#include "interfaces/Ruledraw/CEventHandler.h"

// A video-layer event: handlers added to it are called in order of addition.
template <typename P1, typename P2>
class IEvent {
  public:
    virtual void Add(const CEventHandler<P1, P2>& handler) = 0;
    // Erases the first handler whose delegate equals the given one.
    virtual void Remove(const CEventHandler<P1, P2>& handler) = 0;
    virtual void Fire(P1 first, P2 second) = 0;
    virtual int Count() const = 0;
    virtual CEventHandler<P1, P2> At(int index) const = 0;

  protected:
    ~IEvent() = default;
};
