/*
 * Builds the text in the caller's buffer: one template writes the number, then walks a table of
 * bits in table order, and the two public functions differ only in the table and the word for
 * zero.
 */
#include "infra/tools/EventFormat.h"

#include <cstdio>
#include <cstring>

namespace General {
namespace NetFramework {

namespace {

struct BitName {
    unsigned bit;
    const char* name;
};

constexpr BitName kMaskNames[] = {
    {0x1, "Read|"},     {0x2, "Write|"},   {0x4, "Except|"},    {0x8, "Timeout|"},
    {0x10, "Dealing|"}, {0x20, "Delete|"}, {0x800, "Protect|"},
};

constexpr BitName kReventNames[] = {
    {0x1, "QV_POLLIN|"},
    {0x2, "QV_POLLPRI|"},
    {0x4, "QV_POLLOUT|"},
    {0x8, "QV_POLLERR|"},
    {0x10, "QV_POLLHUP|"},
    {0x100, "QV_POLLIN_TIMEOUT|"},
    {0x200, "QV_POLLOUT_TIMEOUT|"},
    {0x400, "QV_POLLDEL|"},
};

template <size_t N>
char* formatBits(unsigned value, const BitName (&names)[N], const char* zeroName, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return buffer;
    }
    // snprintf returns the length it wanted, so a number that does not fit leaves used at size or
    // above, and append then adds nothing.
    int used = std::snprintf(buffer, static_cast<size_t>(size), "%u|", value);
    auto append = [&](const char* name) {
        if (used < 0 || used >= size) {
            return;
        }
        // Leaves room for the terminating zero that strncat writes; a longer name is cut.
        std::strncat(buffer, name, static_cast<size_t>(size - used - 1));
        used = static_cast<int>(std::strlen(buffer));
    };
    if (value == 0) {
        append(zeroName);
        return buffer;
    }
    // A bit without a table entry shows only in the number: 0x43 with the mask table gives
    // "67|Read|Write|".
    for (const BitName& entry : names) {
        if (value & entry.bit) {
            append(entry.name);
        }
    }
    return buffer;
}

}  // namespace

char* FormatEventMask(unsigned mask, char* buffer, int size) {
    return formatBits(mask, kMaskNames, "None|", buffer, size);
}

char* FormatRevents(unsigned revents, char* buffer, int size) {
    return formatBits(revents, kReventNames, "QV_NOPOLL|", buffer, size);
}

}  // namespace NetFramework
}  // namespace General
