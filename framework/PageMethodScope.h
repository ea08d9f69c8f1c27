#pragma once
// The page method a host is running on this thread, for the log lines of what it refuses.
#include <string_view>

namespace Foundation {

class PageMethodScope {
  public:
    // The name must outlive the scope.
    explicit PageMethodScope(std::string_view name);
    ~PageMethodScope();
    PageMethodScope(const PageMethodScope&) = delete;
    PageMethodScope& operator=(const PageMethodScope&) = delete;

    // "" outside a page method.
    static std::string_view Current();

  private:
    std::string_view previous_;
};

}  // namespace Foundation
