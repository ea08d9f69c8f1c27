/*
 * Translates between the order in which a call lists its arguments and the storage order, named
 * arguments first and then positional ones reversed.
 */
#include "platform/com/DispParams.h"

#include <algorithm>

namespace platform::com {

DispParams DispParams::Positional(std::vector<Variant> inCallOrder) {
    DispParams params;
    params.args.assign(std::make_move_iterator(inCallOrder.rbegin()),
                       std::make_move_iterator(inCallOrder.rend()));
    return params;
}

const Variant* DispParams::Argument(std::size_t position) const {
    const std::size_t named = std::min(namedIds.size(), args.size());
    for (std::size_t i = 0; i < named; ++i) {
        if (namedIds[i] == static_cast<DispId>(position)) {
            return &args[i];
        }
    }
    // With namedIds {2} and args {z, b, a}, two are positional: position 0 gives args[2], a,
    // position 1 gives args[1], b, and position 2 was already matched by name.
    const std::size_t positional = args.size() - named;
    if (position >= positional) {
        return nullptr;
    }
    // The positional part follows the named part, last argument first.
    return &args[args.size() - 1 - position];
}

Variant* DispParams::Argument(std::size_t position) {
    return const_cast<Variant*>(static_cast<const DispParams&>(*this).Argument(position));
}

}  // namespace platform::com
