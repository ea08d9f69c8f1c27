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
    CloseFile();
}

bool CFilePackager::Open(const char* directory, const char* fileName) {
    if (file_ != nullptr || directory == nullptr || fileName == nullptr || !files_ ||
        files_->OpenFile.empty()) {
        return false;
    }
    path_ = JoinRecordingPath(files_, directory, fileName);
    file_ = files_->OpenFile(directory, directory, fileName, "wb+");
    return file_ != nullptr;
}

int CFilePackager::Write(const unsigned char* data, int length) {
    if (file_ == nullptr || data == nullptr || length <= 0 || files_->WriteFile.empty()) {
        return 0;
    }
    return files_->WriteFile(file_, data, 1, length);
}

long CFilePackager::CloseFile() {
    if (file_ == nullptr) {
        return -1;
    }
    const long size = files_->GetFileSize.empty() ? -1 : files_->GetFileSize(file_);
    if (!files_->CloseFile.empty()) {
        files_->CloseFile(file_);
    }
    file_ = nullptr;
    return size;
}

void CFilePackager::DeleteFile() {
    if (!path_.empty() && files_ && !files_->DeleteFile.empty()) {
        files_->DeleteFile(path_.c_str());
    }
}

}  // namespace Avcore
