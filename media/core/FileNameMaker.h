#pragma once
// The file names the component derives from a device, a channel and a time.
#include <string>

#include "interfaces/types/FileNameTime.h"

namespace Avcore {

// The device address with every ':' made '.', so IPv6 addresses make valid names.
std::string DeviceTextForFileName(const char* address);
// "<device><yyyymmdd>_<hhmmss>.<ext>".
std::string PlainFileName(const std::string& device, const FileNameTime* time, const char* extension);
// "<device>-channel<n>-<yyyymmdd>-<hhmmss>.<ext>".
std::string ChannelFileName(const std::string& device, int channel, const FileNameTime* time,
                            const char* extension);
// "ZORA-channel<n><stream>-<yyyymmddhhmmss>.<ext>"; the stream word is "main" below type 2, else
// "extra<type - 1>".
std::string ZoraFileName(int channel, int streamType, const FileNameTime* time, const char* extension);

}  // namespace Avcore
