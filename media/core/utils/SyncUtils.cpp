/*
 * Closes a descriptor and resets the caller's variable, making repeated calls harmless.
 */
#include "media/core/utils/SyncUtils.h"

#include <unistd.h>

void HandleClose(int& descriptor) {
    if (descriptor < 0) {
        return;
    }
    ::close(descriptor);
    descriptor = -1;
}
