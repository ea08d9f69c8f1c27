#pragma once
// Folders the picture server of the web service serves for a while, beside the folders of the
// "pictureFolders" setting (the splice's work folder while the splicing component holds it).
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct IServedFolderSet {
    // 0: (folder, names) -> true: files below the folder are served by their absolute path until it
    // is withdrawn; in that folder only, the files named in `names` (separated by "|") are served
    // without an extension, as application/octet-stream
    fastdelegate::FastDelegate2<const char*, const char*, bool> ServeFolder;
    // 1: (folder) -> true: the folder is served no more
    fastdelegate::FastDelegate1<const char*, bool> WithdrawFolder;
};
static_assert(sizeof(IServedFolderSet) == 2 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::IServedFolderSet);
