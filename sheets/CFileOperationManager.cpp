/*
 * Routes a file to the right writer and keeps automated workbooks alive between calls. A whole
 * table goes out in one step through Write, which picks the CSV or the ODBC route by extension.
 * The automation route takes several calls on one path: CreateExcel or OpenExcel puts a workbook
 * in the map, WriteExcel and SaveExcel find it there, and CloseExcel takes it out. The path string
 * is the key as given, so two spellings of one file count as two workbooks.
 */
#include "sheets/CFileOperationManager.h"

#include <algorithm>

#include "framework/LogWriter.h"
#include "platform/FileNameParts.h"
#include "sheets/CCSVOperator.h"
#include "sheets/CRowTable.h"
#include "sheets/CSheetDescriptionWriter.h"
#include "sheets/CXLSOperator.h"

namespace Sheetio {

CFileOperationManager& CFileOperationManager::Instance() {
    // Made once even when first calls meet on several threads; destroyed when the library is unloaded.
    static CFileOperationManager manager;
    return manager;
}

CFileOperationManager::~CFileOperationManager() {
    for (auto& [path, workbook] : workbooks_) {
        workbook->Close();
    }
    workbooks_.clear();
}

std::string CFileOperationManager::SupportedExtension(const std::string& path) const {
    const std::string extension(platform::ExtensionOf(path));
    if (extension.empty()) {
        return "";
    }
    return std::find(extensions_.begin(), extensions_.end(), extension) != extensions_.end() ? extension : "";
}

// True does not promise a successful Write: {"RowHeader": 5} passes here, but CRowTable::Parse
// refuses it when an .xls file is written.
bool CFileOperationManager::CheckWrite(const std::string& path, const std::string& text) const {
    return !SupportedExtension(path).empty() && CRowTable::Check(text);
}

bool CFileOperationManager::Write(const std::string& path, const std::string& sheetName,
                                  const std::string& text) const {
    const std::string extension = SupportedExtension(path);
    if (extension == ".csv") {
        return WriteCsv(path, text);
    }
    if (extension == ".xls") {
        return WriteXls(path, sheetName, text);
    }
    return false;
}

bool CFileOperationManager::CreateExcel(const std::string& path, const std::string& sheetName) {
    auto found = workbooks_.find(path);
    if (found != workbooks_.end()) {
        // The path is already open: the answer is its Created() flag, and `sheetName` is not
        // applied again.
        return found->second->Created();
    }
    auto workbook = std::make_unique<CExcelAutomation>();
    if (!workbook->Create(path, sheetName)) {
        return false;  // released here, which lets the program quit
    }
    workbooks_[path] = std::move(workbook);
    return true;
}

bool CFileOperationManager::OpenExcel(const std::string& path) {
    auto found = workbooks_.find(path);
    if (found != workbooks_.end()) {
        // The reverse of CreateExcel: a path held by a created workbook cannot be opened as well.
        return !found->second->Created();
    }
    auto workbook = std::make_unique<CExcelAutomation>();
    if (!workbook->Open(path)) {
        const std::string reason =
            workbook->Error().empty() ? "the program did not open it" : workbook->Error();
        Foundation::WriteLogLevel3("Sheetio", path + ": " + reason + ", nothing written", __FILE__, __LINE__,
                                   "Sheetio::OpenExcel");
        return false;
    }
    workbooks_[path] = std::move(workbook);
    return true;
}

bool CFileOperationManager::WriteExcel(const std::string& path, const std::string& text) {
    Json::Value description;
    if (!ParseJson(text, description)) {
        return false;
    }
    auto found = workbooks_.find(path);
    if (found == workbooks_.end()) {
        return false;
    }
    // The writer holds references to the workbook and the policy, so both must outlive it.
    const PicturePathPolicy pictures = PicturePathPolicy::FromSettings();
    return CSheetDescriptionWriter(*found->second, pictures).Write(description);
}

bool CFileOperationManager::SaveExcel(const std::string& path) {
    auto found = workbooks_.find(path);
    return found != workbooks_.end() && found->second->Save();
}

bool CFileOperationManager::CloseExcel(const std::string& path) {
    auto found = workbooks_.find(path);
    if (found != workbooks_.end()) {
        found->second->Close();
        // Erasing the entry destroys the automation object, so the path can be created or opened
        // afresh. Closing a path that is not open also counts as success.
        workbooks_.erase(found);
    }
    return true;
}

}  // namespace Sheetio
