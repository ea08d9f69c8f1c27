#pragma once
// The arguments of one dispatch call. Positional arguments are stored last argument first; named
// arguments come first in the array, and namedIds holds the parameter id (0-based position) of
// each of them, in the same order.
#include <cstddef>
#include <vector>

#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"

namespace platform::com {

struct DispParams {
    std::vector<Variant> args;
    std::vector<DispId> namedIds;

    std::size_t Count() const { return args.size(); }

    // Call order in, storage order out: DispParams::Positional({a, b}) stores {b, a}.
    static DispParams Positional(std::vector<Variant> inCallOrder);

    // The argument of parameter `position` (0 is the first in call order): a named argument with that
    // id, else the positional one; null when the call has none for it.
    const Variant* Argument(std::size_t position) const;
    Variant* Argument(std::size_t position);
};

}  // namespace platform::com
