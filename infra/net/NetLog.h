#pragma once
// Logging helpers of the network library: every line goes through the print log with module and
// version tag "Unknown", the source file, the qualified function name and the line.
#include <cstddef>
#include <cstring>

#include "infra/base/PrintLog.h"

namespace General {
namespace NetFramework {
namespace Detail {

// Turns __PRETTY_FUNCTION__ ("int General::NetFramework::CSock::Close()") into the qualified name
// ("General::NetFramework::CSock::Close") that the log lines name.
class FunctionName {
  public:
    explicit FunctionName(const char* pretty) noexcept {
        const char* open = std::strchr(pretty, '(');
        const char* end = open ? open : pretty + std::strlen(pretty);
        const char* begin = end;
        while (begin > pretty && begin[-1] != ' ' && begin[-1] != '*' && begin[-1] != '&') {
            --begin;
        }
        std::size_t length = static_cast<std::size_t>(end - begin);
        if (length >= sizeof(m_text)) {
            length = sizeof(m_text) - 1;
        }
        std::memcpy(m_text, begin, length);
        m_text[length] = '\0';
    }
    const char* c_str() const noexcept { return m_text; }

  private:
    char m_text[192];
};

}  // namespace Detail
}  // namespace NetFramework
}  // namespace General

#define NET_FN (::General::NetFramework::Detail::FunctionName(__PRETTY_FUNCTION__).c_str())

#define NET_LOG(level, ...) \
    ::General::Infra::printLog((level), "Unknown", __FILE__, NET_FN, __LINE__, "Unknown", __VA_ARGS__)
