#pragma once
// A globally unique identifier: class, interface, application and library ids.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    bool operator==(const Guid&) const = default;
    auto operator<=>(const Guid&) const = default;

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry holds it.
    std::string ToString() const;
    // Reads that form (braces required, any letter case); nothing for other text.
    static std::optional<Guid> Parse(std::string_view text);
};

// The null id ("no interface").
inline constexpr Guid kNullGuid{};

}  // namespace platform::com
