#pragma once
// The argument array of one older listener call: records of InvokePageListener with type codes 5
// (int), 10 (double), 11 (bool) and 12 (text in a block of the process heap, null when empty).
// The blocks are freed with the array, after the host has copied what it needs.
#include <string>
#include <vector>

#include "framework/ComponentContext.h"

namespace Tilebridge {

class ListenerArguments {
  public:
    static constexpr int kInt = 5;
    static constexpr int kDouble = 10;
    static constexpr int kBool = 11;
    static constexpr int kText = 12;

    ListenerArguments() = default;
    ListenerArguments(const ListenerArguments&) = delete;
    ListenerArguments& operator=(const ListenerArguments&) = delete;
    ~ListenerArguments();

    ListenerArguments& Int(int value);
    ListenerArguments& Double(double value);
    ListenerArguments& Bool(bool value);
    ListenerArguments& Text(const std::string& value);

    // Calls the listener `name` with the arguments (a null array without any); nothing when the
    // context has no listener slot.
    void Invoke(const ComponentContext& context, const char* name);

    int Count() const { return static_cast<int>(args_.size()); }

  private:
    std::vector<PageListenerArg> args_;
};

}  // namespace Tilebridge
