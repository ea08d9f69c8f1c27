#pragma once
// A splice's files as the device takes them ("MultiVideo.upLoadSpliceFile"): read where the page's
// call runs, sent by the device's part on whichever thread its line runs.
#include <string>
#include <vector>

#include "interfaces/IDeviceCall.h"

namespace Avcore {

struct SpliceFile {
    bool read = false;
    std::vector<unsigned char> data;
    std::string format;
};

SpliceFile ReadSpliceFile(const std::string& path, const char* format);

// Sends the files in order; true when every one was read and taken. With stopAtFailure the files
// after the first that fails are not sent.
bool UploadSpliceFiles(Partsdeck::IDeviceLine& line, int channel, const std::vector<SpliceFile>& files,
                       bool stopAtFailure);

}  // namespace Avcore
