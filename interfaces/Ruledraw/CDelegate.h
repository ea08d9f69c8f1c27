#pragma once

// A callable target of a video-layer event. GetType tells the kinds apart: 1 for a member-method
// delegate, 2 for the window's static-function delegate.
template <typename P1, typename P2>
class CDelegate {
  public:
    virtual ~CDelegate() = default;
    virtual int GetType() const = 0;
    virtual void Invoke(P1 first, P2 second) = 0;
    virtual bool Equals(const CDelegate& other) const = 0;
    // A new copy, or null when memory is exhausted.
    virtual CDelegate* Clone() const = 0;
};
