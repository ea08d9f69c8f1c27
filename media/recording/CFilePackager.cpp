#include "media/recording/CFilePackager.h"

#include "framework/ComponentHelpers.h"
#include "media/recording/RecordingPaths.h"

namespace Avcore {

CFilePackager::CFilePackager(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
}

CFilePackager::~CFilePackager() {
    // An owner that forgot to close still gets its file flushed and the handle back.
    long ignored = -1;
    CloseFile(ignored);
}

bool CFilePackager::Open(const char* directory, const char* fileName) {
    if (file_ != nullptr || directory == nullptr || fileName == nullptr || !files_ ||
        files_->OpenFile.empty()) {
        return false;
    }
    const std::string path = JoinRecordingPath(files_, directory, fileName);
    // A file another writer of this process is filling is not truncated under it.
    if (!ClaimWritingPath(path)) {
        return false;
    }
    path_ = path;
    file_ = files_->OpenFile(directory, directory, fileName, "wb+");
    written_ = 0;
    if (file_ == nullptr) {
        ReleaseWritingPath(path_);
    }
    return file_ != nullptr;
}

int CFilePackager::Write(const unsigned char* data, int length) {
    if (file_ == nullptr || data == nullptr || length <= 0 || files_->WriteFile.empty()) {
        return 0;
    }
    const int taken = files_->WriteFile(file_, data, 1, length);
    written_ += taken > 0 ? taken : 0;
    return taken;
}

bool CFilePackager::CloseFile(long& size) {
    size = -1;
    if (file_ == nullptr) {
        return false;
    }
    // Asking the size flushes the buffer: a size short of what was written is a failed flush.
    const bool sized = !files_->GetFileSize.empty();
    size = sized ? files_->GetFileSize(file_) : -1;
    const bool closed = files_->CloseFile.empty() || files_->CloseFile(file_) == 0;
    file_ = nullptr;
    ReleaseWritingPath(path_);
    return closed && (!sized || size == written_);
}

void CFilePackager::DeleteFile() {
    if (!path_.empty() && files_ && !files_->DeleteFile.empty()) {
        files_->DeleteFile(path_.c_str());
    }
}

}  // namespace Avcore
