#pragma once
// The base of every factory in the component registry.
namespace General::Component {

class IFactoryUnknown {
  public:
    virtual ~IFactoryUnknown() = default;
};

}  // namespace General::Component
