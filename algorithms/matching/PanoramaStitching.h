#pragma once
// The panorama program's work: the pictures read from the work folder and handed to the stitching
// library, which writes the panorama's files into the save folder.
#include <json/json.h>

#include "algorithms/matching/PanoStitchRequest.h"
#include "platform/DynamicLibrary.h"

namespace Matching {

// The result code: the last stitching function's answer (> 0 on success), -1 when the pictures
// could not be read or the library or one of its functions is missing.
int StitchPanorama(const PanoStitchRequest& request, const platform::DynamicLibrary& library);

// {"result": true} for a code above 0, else {"result": false, "errorCode": code}.
Json::Value StitchReply(int code);

}  // namespace Matching
