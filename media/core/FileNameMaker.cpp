/*
 * Builds file names by printing a device or channel, a timestamp and an extension into a fixed
 * stack buffer and returning a string copy. The functions share no state, and null times and texts
 * are replaced before they are used. PlainFileName and ChannelFileName insert the device text as
 * given; replacing colons is left to DeviceTextForFileName.
 */
#include "media/core/FileNameMaker.h"

#include <cstdio>

namespace Avcore {

namespace {

// snprintf keeps at most 259 characters plus the terminator, so an overlong device text costs the
// name its end, extension included.
constexpr std::size_t kNameBufferSize = 260;

FileNameTime TimeOrZero(const FileNameTime* time) {
    return time == nullptr ? FileNameTime{} : *time;
}

const char* TextOrEmpty(const char* text) {
    return text == nullptr ? "" : text;
}

}  // namespace

std::string DeviceTextForFileName(const char* address) {
    std::string text = TextOrEmpty(address);
    for (char& c : text) {
        if (c == ':') {
            c = '.';
        }
    }
    return text;
}

std::string PlainFileName(const std::string& device, const FileNameTime* time, const char* extension) {
    const FileNameTime t = TimeOrZero(time);
    char buffer[kNameBufferSize];
    std::snprintf(buffer, sizeof(buffer), "%s%04d%02d%02d_%02d%02d%02d.%s", device.c_str(), t.year, t.month,
                  t.day, t.hour, t.minute, t.second, TextOrEmpty(extension));
    return buffer;
}

std::string ChannelFileName(const std::string& device, int channel, const FileNameTime* time,
                            const char* extension) {
    const FileNameTime t = TimeOrZero(time);
    char buffer[kNameBufferSize];
    std::snprintf(buffer, sizeof(buffer), "%s-channel%d-%04d%02d%02d-%02d%02d%02d.%s", device.c_str(),
                  channel, t.year, t.month, t.day, t.hour, t.minute, t.second, TextOrEmpty(extension));
    return buffer;
}

std::string ZoraFileName(int channel, int streamType, const FileNameTime* time, const char* extension) {
    char stream[32] = "main";
    // Types 0 and 1 both keep "main"; type 2 gives "extra1", type 3 "extra2".
    if (streamType >= 2) {
        std::snprintf(stream, sizeof(stream), "extra%d", streamType - 1);
    }
    const FileNameTime t = TimeOrZero(time);
    char buffer[kNameBufferSize];
    std::snprintf(buffer, sizeof(buffer), "ZORA-channel%d%s-%04d%02d%02d%02d%02d%02d.%s", channel, stream,
                  t.year, t.month, t.day, t.hour, t.minute, t.second, TextOrEmpty(extension));
    return buffer;
}

}  // namespace Avcore
