/*
 * Remembers the running page method's name per thread; each scope puts back the name it found, so
 * nested scopes must end in reverse order.
 */
#include "framework/PageMethodScope.h"

#include "platform/StaticTls.h"

namespace Foundation {
namespace {

PP_THREAD_LOCAL std::string_view currentPageMethod;

}  // namespace

PageMethodScope::PageMethodScope(std::string_view name) : previous_(currentPageMethod) {
    currentPageMethod = name;
}

PageMethodScope::~PageMethodScope() {
    currentPageMethod = previous_;
}

std::string_view PageMethodScope::Current() {
    return currentPageMethod;
}

}  // namespace Foundation
