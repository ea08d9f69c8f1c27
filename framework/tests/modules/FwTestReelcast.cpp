// Stands for the outside video library: its functions carry the "MEDIA_" prefix.
#include <cstring>

#include "framework/ComponentContext.h"

PP_EXPORT int MEDIA_REEL_X() {
    return 42;
}

PP_EXPORT int MEDIA_REEL_QueryInfo(int port, int kind, char* buffer, int bufferSize, int* returned) {
    const char text[] = "info";
    if (buffer == nullptr || bufferSize < static_cast<int>(sizeof(text))) {
        return 0;
    }
    std::memcpy(buffer, text, sizeof(text));
    if (returned != nullptr) {
        *returned = port * 100 + kind;
    }
    return 1;
}
