#pragma once
// Fills a host's local file-system set once the components have registered it: the file slots come
// from the host's file service, the dialog and folder slots from the host itself.
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/HostFileService.h"
#include "framework/TypeName.h"

namespace Foundation {

template <class FileSet, class Host>
void FillHostFileSet(const ComponentContext& context, HostFileService& files, Host* host) {
    const char* type = TypeNameKey<FileSet>();
    if (!context.HasInterface("", type)) {
        return;
    }
    CSharedPtr<FileSet> set = SharedFromAny<FileSet>(context.GetInterface("", type));
    if (!set) {
        return;
    }
    set->CreateDirectoryPath.bind(&files, &HostFileService::CreateDirectoryPathWithRoot);
    set->GetRootPath.bind(&files, &HostFileService::GetRootPath);
    set->OpenFile.bind(&files, &HostFileService::OpenFileWithRoot);
    set->CloseFile.bind(&files, &HostFileService::CloseFile);
    set->DeleteFile.bind(&files, &HostFileService::DeleteFile);
    set->WriteFile.bind(&files, &HostFileService::WriteFile);
    set->ReadAt.bind(&files, &HostFileService::ReadAt);
    set->GetFileSize.bind(&files, &HostFileService::GetFileSize);
    set->RequestFolderDialog.bind(host, &Host::RequestFolderDialog);
    set->RequestOpenFileDialog.bind(host, &Host::RequestOpenFileDialog);
    set->RequestSaveFileDialog.bind(host, &Host::RequestSaveFileDialog);
    set->GetHostFolder.bind(host, &Host::GetHostFolder);
}

}  // namespace Foundation
